#pragma once
// The role editor's working copy: a new role of the open book, or a stored role
// as edited so far (the stored one until the first change). Nothing is stored
// before Save or Copy; a role the state refuses (the right went meanwhile, or the
// role is gone) keeps the page open with a failure notice. With "manage members
// and roles" on, the other rights are hidden but kept in the copy.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "domain/access/permission_group.h"

namespace voma {

class StateFollower;

class RoleEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Set once; empty creates a role.
  Q_PROPERTY(QString groupId READ groupId WRITE setGroupId NOTIFY changed)
  Q_PROPERTY(bool creating READ creating NOTIFY changed)
  // An id was given but no such role exists (any more).
  Q_PROPERTY(bool missing READ missing NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // What the name and note fields start with: the role's as the interface shows
  // them (a preset role's in the interface language while unchanged).
  Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
  Q_PROPERTY(QString shownNote READ shownNote NOTIFY changed)
  Q_PROPERTY(bool manageLedger READ manageLedger WRITE setManageLedger NOTIFY changed)
  Q_PROPERTY(bool viewBalance READ viewBalance WRITE setViewBalance NOTIFY changed)
  Q_PROPERTY(int viewTxs READ viewTxs NOTIFY changed)
  Q_PROPERTY(int editTxs READ editTxs NOTIFY changed)
  Q_PROPERTY(int deleteTxs READ deleteTxs NOTIFY changed)
  Q_PROPERTY(bool allAccounts READ allAccounts NOTIFY changed)
  Q_PROPERTY(QStringList accountIds READ accountIds NOTIFY changed)
  Q_PROPERTY(QString accountScope READ accountScope NOTIFY changed)
  // The recording rights, joined by "、".
  Q_PROPERTY(QString bookSummary READ bookSummary NOTIFY changed)
  // The ten recording and approval flags by their field names.
  Q_PROPERTY(QVariantMap bookFlags READ bookFlags NOTIFY changed)

 public:
  // The scope kinds the page passes to `setScope` and `scopeText`.
  enum ScopeKind { View = 0, Edit = 1, Delete = 2 };
  Q_ENUM(ScopeKind)

  explicit RoleEditor(QObject* parent = nullptr);
  ~RoleEditor() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString groupId() const { return groupId_; }
  void setGroupId(const QString& id);
  bool creating() const { return groupId_.isEmpty(); }
  bool missing() const { return !creating() && !source(); }
  QString title() const;
  QString shownName() const;
  QString shownNote() const;
  bool manageLedger() const { return shown().manageLedger; }
  void setManageLedger(bool on);
  bool viewBalance() const { return shown().viewBalance; }
  void setViewBalance(bool on);
  int viewTxs() const { return static_cast<int>(shown().viewTxs); }
  int editTxs() const { return static_cast<int>(shown().editTxs); }
  int deleteTxs() const { return static_cast<int>(shown().deleteTxs); }
  bool allAccounts() const { return shown().allAccounts; }
  QStringList accountIds() const;
  QString accountScope() const;
  QString bookSummary() const;
  QVariantMap bookFlags() const;

  // While the name is typed: a non-blank text becomes the name, uncut.
  Q_INVOKABLE void typeName(const QString& text);
  Q_INVOKABLE void typeNote(const QString& text);
  // When the name field is left: trimmed and cut to 16 units; the text to show. A
  // preset role's shown name is left as it is.
  Q_INVOKABLE QString settleName(const QString& text);
  Q_INVOKABLE void setScope(int kind, int scope);
  Q_INVOKABLE QString scopeText(int kind, int scope) const;
  Q_INVOKABLE void setAccountScope(bool all, const QStringList& ids);
  Q_INVOKABLE void setBookFlags(const QVariantMap& flags);
  // Each answers whether the page may close; otherwise `refused` said why. Saving
  // a name or note that is still the shown form of the stored one keeps the stored text.
  Q_INVOKABLE bool save(const QString& name, const QString& note);
  Q_INVOKABLE bool copy(const QString& name, const QString& note);
  Q_INVOKABLE bool remove();

 signals:
  void changed();
  void refused(const QString& notice);

 private:
  std::optional<PermissionGroup> source() const;
  PermissionGroup shown() const;
  void set(const PermissionGroup& group);
  // The copy to store with the settled name, or nothing after a refusal notice.
  std::optional<PermissionGroup> toStore(const QString& name, const QString& note);
  bool refuse(const QString& notice);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString groupId_;
  std::optional<PermissionGroup> working_;
};

}  // namespace voma
