#pragma once
// The live sync state a storage chip shows for one book: its activity icon and
// label. It is read again only on the state's sync pulse (and when the book or
// the language changes), never on the state's other notifications, so that the
// many chips of the drawer and headers cost nothing while the books change.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class ModeChipStatus : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Empty: the open book.
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // "cloud_sync", "cloud_off", "cloud_queue", "cloud_upload", "cloud_done" or "cloud".
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)

 public:
  explicit ModeChipStatus(QObject* parent = nullptr);
  ~ModeChipStatus() override;

  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString icon() const { return icon_; }
  QString label() const { return label_; }

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString bookId_;
  QString localeName_ = QStringLiteral("en");
  QString icon_ = QStringLiteral("cloud");
  QString label_;
};

}  // namespace voma
