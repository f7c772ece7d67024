#pragma once
// What the "App security" page shows and changes: whether the app lock is on,
// how long after leaving the app it locks, and whether this device wipes its
// books at the system's verification limit, read again whenever the state
// notifies; and whether the hardware key can be used at all, asked once.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>

namespace voma {

class StateFollower;

class AppLockSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(bool lockOn READ lockOn NOTIFY changed)
  Q_PROPERTY(bool wipeOn READ wipeOn NOTIFY changed)
  Q_PROPERTY(int grace READ grace NOTIFY changed)
  Q_PROPERTY(QString graceLabel READ graceLabel NOTIFY changed)
  // {value, label} for each offered grace, in order; the current one marked.
  Q_PROPERTY(QVariantList graceChoices READ graceChoices NOTIFY changed)
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // Off while busy, and while the lock is off on a device without a hardware key:
  // with the lock on it always acts, so the lock can always be turned off.
  Q_PROPERTY(bool switchUsable READ switchUsable NOTIFY changed)

 public:
  // Tests replace the question to the host.
  using AskAvailable = std::function<QCoro::Task<bool>()>;
  explicit AppLockSettingsModel(QObject* parent = nullptr);
  AppLockSettingsModel(AskAvailable ask, QObject* parent);
  ~AppLockSettingsModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  bool lockOn() const { return lockOn_; }
  bool wipeOn() const { return wipeOn_; }
  int grace() const { return static_cast<int>(grace_); }
  QString graceLabel() const { return graceLabelOf(grace_, localeName_); }
  QVariantList graceChoices() const;
  bool available() const { return available_; }
  bool busy() const { return busy_; }
  bool switchUsable() const { return !busy_ && (lockOn_ || available_); }

  // "Immediately", "15 sec", "5 min" …; Chinese puts the unit right after the number.
  static QString graceLabelOf(std::int64_t seconds, const QString& localeName);

  Q_INVOKABLE void turnOff();
  Q_INVOKABLE void setWipe(bool on);
  Q_INVOKABLE void setGrace(int seconds);

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  bool lockOn_ = false;
  bool wipeOn_ = false;
  std::int64_t grace_ = 15;
  bool available_ = false;
  bool busy_ = false;
};

}  // namespace voma
