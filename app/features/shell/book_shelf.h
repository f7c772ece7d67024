#pragma once
// What the book drawer and the headers show of the books: each book's name,
// cover, storage place and inbox count, which one is open, and whether the app
// lock is on; and the one action they take, asking the state to open a book.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class BookShelf : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // One map per book, in catalog order: id, name, coverPath, selected, modeKnown,
  // local, inboxCount.
  Q_PROPERTY(QVariantList books READ books NOTIFY changed)
  // The open book as one such map (empty without a state).
  Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
  Q_PROPERTY(bool appLockOn READ appLockOn NOTIFY changed)
  // The inbox button: its count and whether it shows at all.
  Q_PROPERTY(int mattersCount READ mattersCount NOTIFY changed)
  Q_PROPERTY(bool mattersShown READ mattersShown NOTIFY changed)

 public:
  explicit BookShelf(QObject* parent = nullptr);
  ~BookShelf() override;

  QVariantList books() const { return books_; }
  QVariantMap current() const { return current_; }
  bool appLockOn() const { return appLockOn_; }
  int mattersCount() const { return mattersCount_; }
  bool mattersShown() const { return mattersShown_; }

  Q_INVOKABLE void requestBook(const QString& id);
  // Whether this member may change the book's cover.
  bool mayEditCover(const QString& bookId) const;
  // Stores a cropped picture as the book's cover; false when it could not be
  // stored (the cover stays as it was).
  Q_INVOKABLE bool storeCover(const QString& bookId, const QString& croppedPath);
  // Removes the book's cover, also when its file is already gone.
  Q_INVOKABLE void clearCover(const QString& bookId);
  // Counts the waiting documents of every book again, from their stored documents.
  Q_INVOKABLE void recountInboxes();

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QVariantList books_;
  QVariantMap current_;
  bool appLockOn_ = false;
  int mattersCount_ = 0;
  bool mattersShown_ = false;
};

// The inbox button shows when there is something to count, when this member may
// apply for documents, or when one of the book's documents is its own.
bool mattersButtonShown(int count, bool canApplyDocs, bool hasOwnDocument);

}  // namespace voma
