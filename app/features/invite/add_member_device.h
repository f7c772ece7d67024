#pragma once
// The add-device page's work: one more device for an existing member of the open
// book, with the roles given by the page that opened it (else the member's
// own), which only a manager may change here. `done` closes the page; `refused`
// shows why not.
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "features/invite/role_picks.h"

namespace voma {

class StateFollower;

class AddMemberDevice : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString cardText READ cardText WRITE setCardText NOTIFY changed)
  Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
  // The role ids to tick at the start; null takes the member's own. Read once,
  // when the page is built.
  Q_PROPERTY(QVariant permGroupIds READ permGroupIds WRITE setPermGroupIds NOTIFY changed)
  Q_PROPERTY(QString shortCode READ shortCode NOTIFY changed)
  Q_PROPERTY(QString memberLabel READ memberLabel NOTIFY changed)
  Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
  Q_PROPERTY(bool canToggle READ canToggle NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  static constexpr std::size_t kDeviceLimit = 5;

  explicit AddMemberDevice(QObject* parent = nullptr);
  ~AddMemberDevice() override;

  void classBegin() override {}
  void componentComplete() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString cardText() const { return cardText_; }
  void setCardText(const QString& text);
  QString memberId() const { return memberId_; }
  void setMemberId(const QString& id);
  QVariant permGroupIds() const { return permGroupIds_; }
  void setPermGroupIds(const QVariant& ids);
  QString shortCode() const;
  QString memberLabel() const;
  QVariantList roles() const { return roles_; }
  bool canToggle() const;
  bool busy() const { return busy_; }

  Q_INVOKABLE void toggle(const QString& roleId);
  Q_INVOKABLE void confirm();

 signals:
  void changed();
  void done();
  void refused(const QString& text);

 private:
  void fillPicks();
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString cardText_;
  QString memberId_;
  QVariant permGroupIds_;
  bool filled_ = false;
  RolePicks picks_;
  QVariantList roles_;
  bool busy_ = false;
};

}  // namespace voma
