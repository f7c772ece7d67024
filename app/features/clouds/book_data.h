#pragma once
// The ledger data page's work for one book: whether the page serves (the owner
// of the current book, or a move is running), where the book lives and which
// saved clouds it may go to, the owner's own devices and their limit, removing
// one, forgetting a saved cloud, deleting the book, and the two moves between
// this device and a cloud (book_data_moves.cpp). Every answer comes back as a
// signal; the page asks the questions in between.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "domain/records/attachment_refs.h"
#include "domain/records/book.h"
#include "domain/records/local_profile.h"

namespace voma {

class AppState;
class StateFollower;

class BookData : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString currentBookId READ currentBookId NOTIFY changed)
  Q_PROPERTY(bool serves READ serves NOTIFY changed)
  Q_PROPERTY(bool isCloud READ isCloud NOTIFY changed)
  Q_PROPERTY(bool owner READ owner NOTIFY changed)
  Q_PROPERTY(bool pendingTransfer READ pendingTransfer NOTIFY changed)
  // Cloud rows {id, title, subtitle, chosen, inUse, bare}; `bare` is the book's
  // server when no saved cloud matches it, without actions.
  Q_PROPERTY(QVariantList clouds READ clouds NOTIFY changed)
  // The owner's other devices {id, title, subtitle, phone}.
  Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
  Q_PROPERTY(QString deviceCode READ deviceCode NOTIFY changed)
  Q_PROPERTY(bool deviceLimit READ deviceLimit NOTIFY changed)
  Q_PROPERTY(bool lastDevice READ lastDevice NOTIFY changed)
  Q_PROPERTY(bool switching READ switching NOTIFY changed)
  Q_PROPERTY(bool deleting READ deleting NOTIFY changed)
  Q_PROPERTY(QString removingId READ removingId NOTIFY changed)
  // The name of the book's cloud for the forced switch's title.
  Q_PROPERTY(QString cloudName READ cloudName NOTIFY changed)

 public:
  explicit BookData(QObject* parent = nullptr);
  ~BookData() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString currentBookId() const;
  bool serves() const;
  bool isCloud() const;
  bool owner() const;
  bool pendingTransfer() const;
  QVariantList clouds() const { return clouds_; }
  QVariantList devices() const { return devices_; }
  QString deviceCode() const;
  bool deviceLimit() const;
  bool lastDevice() const;
  bool switching() const { return switching_; }
  bool deleting() const { return deleting_; }
  QString removingId() const { return removingId_; }
  QString cloudName() const;

  Q_INVOKABLE void removeDevice(const QString& id);
  Q_INVOKABLE void forgetCloud(const QString& id);
  Q_INVOKABLE void resumeTransfer();
  // `localOnly` leaves the cloud book untouched. The deleting flag holds until
  // the delete is done or stopDeleting; a retry after "offline" calls again.
  // Ends with deleteEnded.
  Q_INVOKABLE void deleteBook(bool localOnly);
  Q_INVOKABLE void stopDeleting();
  Q_INVOKABLE QVariantMap cloudById(const QString& id) const;

  // --- moves (book_data_moves.cpp) -------------------------------------------
  // True when the book already syncs with that cloud: nothing to do.
  Q_INVOKABLE bool alreadyOn(const QString& cloudId) const;
  // Starts a move: the switching flag holds until finishMove.
  Q_INVOKABLE void beginMove();
  Q_INVOKABLE void finishMove();
  // Ends with gapsChecked.
  Q_INVOKABLE void checkAttachments();
  // A book is put on a cloud only with the cloud's creation token: false when the
  // page must ask for one first.
  Q_INVOKABLE bool cloudHasToken(const QString& cloudId) const;
  // Saves the cloud again with the typed token; ends with tokenSaved.
  Q_INVOKABLE void saveToken(const QString& cloudId, const QString& token);
  // Ends with moveEnded.
  Q_INVOKABLE void publish(const QString& cloudId);
  // Ends with leaveEnded; `forced` cuts the book loose without the cloud,
  // dropping the links of the files found missing.
  Q_INVOKABLE void leave(bool forced);
  Q_INVOKABLE void cancelTransfer();
  Q_INVOKABLE QString moveErrorLocked() const;
  Q_INVOKABLE QString missingBeforeUpload(int count) const;
  Q_INVOKABLE QString missingBeforeSwitch(int count) const;

 signals:
  void changed();
  void message(const QString& text);
  // "home", "message" (with the text) or "offline".
  void deleteEnded(const QString& step, const QString& text);
  // Rows {title, subtitle} of the affected records when files are missing.
  void gapsChecked(bool inspected, int missingCount, const QVariantList& rows);
  // `home`: the book now lives under another id, or is gone from this page.
  void moveEnded(const QString& errorText, bool home);
  // `saved`: the cloud now carries the token; false when the save was refused.
  void tokenSaved(bool saved);
  // "home", "message" (with the text) or "offline".
  void leaveEnded(const QString& step, const QString& text);

 private:
  std::optional<Book> book() const;
  std::optional<SavedCloud> bookCloud() const;
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  bool switching_ = false;
  bool deleting_ = false;
  QString removingId_;
  BookAttachmentGaps gaps_;
  QVariantList clouds_;
  QVariantList devices_;
};

}  // namespace voma
