#pragma once
// What the inbox page shows of the open book: the "Inbox" tab (documents waiting
// for this member with the server's hints, then those in progress) and the
// "Closed" tab, with the tab's count. Follows the state on every notification.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "features/docs/doc_rows_model.h"

namespace voma {

class StateFollower;
struct DocInboxLists;

class DocsInboxModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // "Inbox", or "Inbox (N)" with N documents to act on and hints.
  Q_PROPERTY(QString inboxTitle READ inboxTitle NOTIFY changed)
  Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
  Q_PROPERTY(DocRowsModel* inbox READ inbox CONSTANT)
  Q_PROPERTY(DocRowsModel* closed READ closed CONSTANT)

 public:
  explicit DocsInboxModel(QObject* parent = nullptr);
  ~DocsInboxModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString inboxTitle() const { return inboxTitle_; }
  bool canApply() const { return canApply_; }
  DocRowsModel* inbox() { return &inbox_; }
  DocRowsModel* closed() { return &closed_; }

  // The ids a tapped row of the tab pages over, in display order.
  Q_INVOKABLE QStringList idsOfTab(int tab) const;

 signals:
  void changed();

 private:
  void rebuild();
  void fill(const DocInboxLists& lists);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString inboxTitle_;
  bool canApply_ = false;
  DocRowsModel inbox_;
  DocRowsModel closed_;
};

}  // namespace voma
