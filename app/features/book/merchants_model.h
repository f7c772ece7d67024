#pragma once
// What the merchants page lists and does for its book: the merchants in stored
// order with the one added last on the page first, filtered by a search that also
// finds Chinese names by their pinyin; adding, editing and deleting through the
// state. A change the state turns down (a linked merchant, a right lost, another
// book opened meanwhile) answers false and says why in `refused`.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class AppState;
class StateFollower;

class MerchantsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // The book the page was opened for; empty takes the open book.
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // Rows {id, name, icon}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool hasAny READ hasAny NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  // Whether this member may add a merchant to the book.
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)

 public:
  explicit MerchantsModel(QObject* parent = nullptr);
  ~MerchantsModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList rows() const { return rows_; }
  bool hasAny() const { return hasAny_; }
  QString emptyText() const;
  bool canAdd() const;

  // The icons the dialog offers: an initial icon outside the usual ones comes first.
  Q_INVOKABLE static QStringList iconsFor(const QString& initialIcon);
  // The new merchant goes first in the list, and the search is cleared.
  Q_INVOKABLE bool add(const QString& name, const QString& icon);
  Q_INVOKABLE bool update(const QString& id, const QString& name, const QString& icon);
  // Whether the merchant may be deleted; a linked one says why in `refused`.
  Q_INVOKABLE bool deletable(const QString& id);
  Q_INVOKABLE bool remove(const QString& id);

 signals:
  void changed();
  void refused(const QString& notice);

 private:
  void rebuild();
  // The state, when the page's book is still the open one.
  AppState* stateForBook();
  bool refuse(const QString& notice);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  QString query_;
  QString lastAdded_;
  QVariantList rows_;
  bool hasAny_ = false;
};

}  // namespace voma
