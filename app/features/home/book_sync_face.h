#pragma once
// One book's sync activity as a screen names it: the activity icon and label in
// the chosen language. The storage chip and the sync status page both read it;
// each decides when to read again and what else it adds.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <string>

namespace voma {

class AppState;
struct SyncActivity;

class BookSyncFace : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  // Empty: the open book.
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // "cloud_sync", "cloud_off", "cloud_queue", "cloud_upload", "cloud_done" or "cloud".
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)

 public:
  explicit BookSyncFace(QObject* parent = nullptr) : QObject(parent) {}

  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString icon() const { return icon_; }
  QString label() const { return label_; }

  // Reads the state again and emits changed.
  virtual void rebuild() {}

 signals:
  void changed();

 protected:
  // The book shown: the one set, or else the open one.
  std::string shownBook(const AppState* state) const;
  void showActivity(const SyncActivity& activity);

 private:
  QString bookId_;
  QString localeName_ = QStringLiteral("en");
  QString icon_ = QStringLiteral("cloud");
  QString label_;
};

}  // namespace voma
