#pragma once
// The member edit page's inputs and operations: the member's alias, note and
// roles, its bound devices, Save (which enrols a stored device card as the
// member's first device in a cloud book), removing a device and deleting the
// member. While a call is awaited the editor is busy and takes no other, so a
// double Save cannot invite twice. A refused call leaves the inputs as typed.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voma {

class AppLocalizations;
class AppState;
class StateFollower;
struct Person;

class MemberEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Set once: the member is loaded then.
  Q_PROPERTY(QString memberId READ memberId WRITE setMemberId NOTIFY changed)
  Q_PROPERTY(QString alias READ alias NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  // The owner, or this device's own member: nothing can be changed.
  Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
  Q_PROPERTY(bool ownMember READ ownMember NOTIFY changed)
  Q_PROPERTY(bool local READ local NOTIFY changed)
  // Rows {id, title, ticked}.
  Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
  // Rows {id, code, title, subtitle, plugin, removable}.
  Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
  Q_PROPERTY(bool canAddDevice READ canAddDevice NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit MemberEditor(QObject* parent = nullptr);
  ~MemberEditor() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString memberId() const { return memberId_; }
  void setMemberId(const QString& id);
  QString alias() const { return alias_; }
  QString note() const { return note_; }
  bool readOnly() const { return readOnly_; }
  bool ownMember() const { return ownMember_; }
  bool local() const;
  QVariantList roles() const;
  QVariantList devices() const;
  bool canAddDevice() const;
  bool busy() const { return busy_; }

  Q_INVOKABLE void toggleRole(const QString& groupId);
  Q_INVOKABLE void save(const QString& alias, const QString& note);
  // Whether to ask before deleting; a member with entries is told so instead.
  Q_INVOKABLE bool deleteAsks();
  Q_INVOKABLE void deleteMember();
  // Whether to ask before removing that device row.
  Q_INVOKABLE bool removeAsks(const QString& deviceId, const QString& code) const;
  Q_INVOKABLE void removeDevice(const QString& deviceId, const QString& code);
  // Whether the invite page may be opened for another device of this member.
  Q_INVOKABLE bool addDeviceAllowed();
  Q_INVOKABLE QStringList pickedRoles() const;

 signals:
  void changed();
  // The page closes: `saved` after a save, false after a delete or a save of a read-only member.
  void closed(bool saved);
  void message(const QString& text);
  // This device removed itself from the book.
  void leftBook();

 private:
  const AppLocalizations& texts() const;
  std::optional<Person> member() const;
  bool pickedAnyRole(const AppState& state) const;
  bool update(AppState& state, const std::string& alias, const std::string& note,
              const std::optional<std::string>& deviceCode = std::nullopt);
  void enrolFirstDevice(AppState& state, const std::string& alias, const std::string& note);
  void setBusy(bool busy);

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString memberId_;
  QString alias_;
  QString note_;
  std::string code_;
  std::vector<std::string> picked_;
  bool readOnly_ = false;
  bool ownMember_ = false;
  bool needsFirstDevice_ = false;
  bool busy_ = false;
};

}  // namespace voma
