#pragma once
// The account scope page of the role editor: all of the book's accounts (hidden
// ones included) by type, ticked while the role covers them. Nothing is stored;
// `result` hands the scope back to the editor.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>
#include <vector>

#include "features/book/account_scope_draft.h"

namespace voma {

class StateFollower;

class AccountScopeModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(bool all READ all NOTIFY changed)
  // Groups {type, title, rows}; rows {id, title, icon, color, ticked}.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)

 public:
  explicit AccountScopeModel(QObject* parent = nullptr);
  ~AccountScopeModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  bool all() const { return draft_.all; }
  QVariantList groups() const { return groups_; }

  Q_INVOKABLE void start(bool all, const QStringList& ids);
  Q_INVOKABLE void toggleAll(bool on);
  Q_INVOKABLE void toggleOne(const QString& accountId, bool on);
  // {all, ids}: what the role keeps.
  Q_INVOKABLE QVariantMap result() const;

 signals:
  void changed();

 private:
  void rebuild();
  std::vector<std::string> bookAccountIds() const;

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  AccountScopeDraft draft_;
  QVariantList groups_;
};

}  // namespace voma
