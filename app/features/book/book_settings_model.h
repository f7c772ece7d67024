#pragma once
// The settings hub of one book: which book it shows (the one asked for, else the
// current one), its face, the tiles this member sees, renaming it with the sync
// outcome, and leaving it.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class BookSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString shownId READ shownId NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString coverPath READ coverPath NOTIFY changed)
  Q_PROPERTY(bool manages READ manages NOTIFY changed)
  // {key, title, value, note, glyph, page} in page order; page is the QML file a tap opens ("" for leave).
  // The base currency's tile adds {code, canPick, ratesEditable} for the currency picker.
  Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
  Q_PROPERTY(bool leaving READ leaving NOTIFY changed)

 public:
  explicit BookSettingsModel(QObject* parent = nullptr);
  ~BookSettingsModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString shownId() const { return shownId_; }
  QString name() const { return name_; }
  QString coverPath() const { return coverPath_; }
  bool manages() const { return manages_; }
  QVariantList tiles() const { return tiles_; }
  bool leaving() const { return leaving_; }

  // Makes the book current and opens it, once the page has been drawn.
  Q_INVOKABLE void bringUp();
  Q_INVOKABLE static QString settleName(const QString& text);
  // Takes a picked base currency while the book has no entries and the code may be one.
  Q_INVOKABLE void setBaseCurrency(const QString& code);
  // Renames; `notice` tells how it went (nothing for a rename that changes nothing).
  Q_INVOKABLE void rename(const QString& typed);
  // Leaves the book (this device only when `localOnly`); `leaveDone` tells the next step.
  Q_INVOKABLE void leave(bool localOnly);
  Q_INVOKABLE void stopLeaving();

 signals:
  void changed();
  // kind: "success", "failure" or "info".
  void notice(const QString& text, const QString& kind);
  // step: "home", "message" (with the text) or "fallback".
  void leaveDone(const QString& step, const QString& message);

 private:
  void rebuild();
  QVariantList tilesFor(const struct HubFlags& flags, const struct Book& book) const;

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  QString shownId_;
  QString name_;
  QString coverPath_;
  bool manages_ = false;
  QVariantList tiles_;
  bool leaving_ = false;
};

}  // namespace voma
