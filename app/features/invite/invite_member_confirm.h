#pragma once
// The invite confirm page's work: the alias, note and roles of a new member from
// a device card, checked here first, then the device enrolled on the book's
// server and added as a member in one state operation. `done` closes the page;
// `refused` shows why not and keeps the page as it was.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "features/invite/role_picks.h"

namespace voma {

class StateFollower;

class InviteMemberConfirm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString cardText READ cardText WRITE setCardText NOTIFY changed)
  Q_PROPERTY(QString shortCode READ shortCode NOTIFY changed)
  // Rows {id, title, note, picked} of the open book's roles.
  Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit InviteMemberConfirm(QObject* parent = nullptr);
  ~InviteMemberConfirm() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString cardText() const { return cardText_; }
  void setCardText(const QString& text);
  QString shortCode() const;
  QVariantList roles() const { return roles_; }
  bool busy() const { return busy_; }

  Q_INVOKABLE void toggle(const QString& roleId);
  // After the role list was edited: roles deleted meanwhile are no longer ticked.
  Q_INVOKABLE void dropMissingRoles();
  Q_INVOKABLE void confirm(const QString& alias, const QString& note);

 signals:
  void changed();
  void done();
  void refused(const QString& text);

 private:
  void rebuild();
  void refuse(const QString& text);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString cardText_;
  RolePicks picks_;
  QVariantList roles_;
  bool busy_ = false;
};

}  // namespace voma
