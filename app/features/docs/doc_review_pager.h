#pragma once
// The documents the review pager pages over and where it stands. Documents that
// leave the book (another book opened, a document removed) leave the list; when
// none is left the pager closes. A completed document slides away and the next
// one comes in (see doc_review_list.h).
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

namespace voma {

class DocReviewPager : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged)
  Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
  // The first document was not found: one page of it, no paging.
  Q_PROPERTY(bool single READ single NOTIFY idsChanged)

 public:
  explicit DocReviewPager(QObject* parent = nullptr) : QObject(parent) {}

  QStringList ids() const;
  int index() const { return index_; }
  void setIndex(int index);
  bool single() const { return single_; }

  Q_INVOKABLE void start(const QString& docId, const QStringList& ids);
  // After a notification: "same", "moved" (the list shrank) or "close".
  Q_INVOKABLE QString refresh();
  // The move after the document completed: {close, index, fromRight}; the list
  // changes only with installCompletion, once the leaving page is gone.
  Q_INVOKABLE QVariantMap complete(const QString& docId);
  Q_INVOKABLE void installCompletion();

 signals:
  // Separate, so that moving within the list never resets the view's model.
  void idsChanged();
  void indexChanged();

 private:
  std::vector<std::string> ids_;
  std::vector<std::string> nextIds_;
  int nextIndex_ = 0;
  std::string bookId_;
  int index_ = 0;
  bool single_ = false;
};

}  // namespace voma
