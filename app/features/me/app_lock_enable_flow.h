#pragma once
// What the page that turns the app lock on does: it asks the state to turn the
// lock on, shows the failure text of the hardware key's answer, and guards the
// one-time recovery code while it is on screen: masked until the user reveals it,
// out of screenshots, and "Save" held back for ten seconds after the reveal so
// that the code is written down before it is gone.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "domain/crypto/app_lock_secrets.h"
#include "domain/platform/hardware_auth.h"

namespace voma {

struct EnableCalls {
  std::function<QCoro::Task<AppLockEnableResult>()> enable;
  std::function<QCoro::Task<void>(bool)> secureScreen;
  // A null function removes the listener.
  std::function<void(std::function<void()>)> setScreenshotListener;
  // Whether the host's hardware key can be used; false on any failure.
  std::function<QCoro::Task<bool>()> available;
};

class AppLockEnableFlow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
  Q_PROPERTY(bool revealed READ revealed NOTIFY changed)
  // The code as the box shows it: masked until revealed.
  Q_PROPERTY(QString shownCode READ shownCode NOTIFY changed)
  // Seconds until "Save" acts; 0 once it does.
  Q_PROPERTY(int countdown READ countdown NOTIFY changed)
  // The text of the last failed attempt, empty when it has none or a code is shown.
  Q_PROPERTY(QString failText READ failText NOTIFY changed)

 public:
  static constexpr int kHoldSeconds = 10;

  explicit AppLockEnableFlow(QObject* parent = nullptr);
  ~AppLockEnableFlow() override;
  // Tests and screenshots replace the state's and the host's calls, and the tick.
  void setCalls(EnableCalls calls) { calls_ = std::move(calls); }
  void setTickMs(int ms) { ticker_.setInterval(ms); }

  bool busy() const { return busy_; }
  bool hasCode() const { return !code_.isEmpty(); }
  bool revealed() const { return revealed_; }
  QString shownCode() const { return revealed_ ? code_ : maskCode(code_); }
  int countdown() const { return countdown_; }
  QString failText() const;

  // Every letter and digit becomes "•"; the dashes stay.
  static QString maskCode(const QString& code);
  // The text an attempt that ended with this answer shows; empty for none.
  static QString failTextOf(HardwareAuth status, const QString& localeName);

  // In the first-run wizard: asks the host whether a hardware key can be used,
  // and says noHardwareKey when not, so that the wizard ends unseen.
  Q_INVOKABLE void checkAvailable();
  Q_INVOKABLE void verify();
  Q_INVOKABLE void reveal();

 signals:
  void changed();
  // The host saw a screenshot while the code was on screen.
  void screenshotTaken();
  void noHardwareKey();

 private:
  void showCode(const QString& code);
  void tick();

  EnableCalls calls_;
  QString localeName_ = QStringLiteral("en");
  bool busy_ = false;
  bool revealed_ = false;
  bool listening_ = false;
  int countdown_ = 0;
  QString code_;
  std::optional<HardwareAuth> failed_;
  bool threw_ = false;
  QTimer ticker_;
};

}  // namespace voma
