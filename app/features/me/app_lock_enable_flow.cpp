/*
 * Turns the app lock on and then holds the recovery code for the page. verify() runs the enable
 * call; a failure is kept for failText(), while a code goes to showCode(), which installs the
 * screenshot listener and asks for the secure screen before the page is notified. reveal() unmasks
 * the code and starts the countdown that tick() runs down. All host and state work goes through
 * calls_, and a non-empty code_ is what marks the success stage for the other methods.
 */
#include "features/me/app_lock_enable_flow.h"

#include <QPointer>

#include "domain/platform/platform_hardware_key.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/profile/app_lock.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/platform/hardware_auth.h"

namespace voma {
namespace {

// None when the state could not do its work at all (a book key that does not open).
QCoro::Task<std::optional<AppLockEnableResult>> enableGuarded(std::function<QCoro::Task<AppLockEnableResult>()> call) {
  // The function is a by-value parameter, so it lives in the coroutine frame for as long as the
  // call is suspended.
  try {
    co_return co_await call();
  } catch (...) {
    co_return std::nullopt;
  }
}

// The screenshot guard is best effort: a host without it leaves the page working.
QCoro::Task<> secureGuarded(std::function<QCoro::Task<void>(bool)> call, bool on) {
  try {
    co_await call(on);
  } catch (...) {
  }
}

// An unknown locale falls back to English, so the failure texts can be built for any name the page
// sets.
const AppLocalizations& textsOf(const QString& localeName) {
  try {
    return lookupAppLocalizations(localeName);
  } catch (const std::invalid_argument&) {
    return lookupAppLocalizations(QStringLiteral("en"));
  }
}

}  // namespace

AppLockEnableFlow::AppLockEnableFlow(QObject* parent) : QObject(parent) {
  calls_.enable = []() -> QCoro::Task<AppLockEnableResult> {
    // The state is looked up on each call, not when the flow is built.
    AppState* state = VomaScope::state();
    // Shown without a state (screenshots): nothing to turn on.
    if (!state) co_return AppLockEnableResult{std::nullopt, HardwareAuth::unavailable};
    co_return co_await state->appLock().enable();
  };
  calls_.available = [] { return PlatformHardwareKey::instance().available(); };
  calls_.secureScreen = [](bool on) { return PlatformHardwareKey::secureScreen(on); };
  calls_.setScreenshotListener = [](std::function<void()> listener) {
    PlatformHardwareKey::setScreenshotListener(std::move(listener));
  };
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, &AppLockEnableFlow::tick);
}

AppLockEnableFlow::~AppLockEnableFlow() {
  // The host's listener outlives this object unless it is taken away here.
  if (listening_) calls_.setScreenshotListener({});
  // The secure screen was asked for only if a code was kept. The function is copied into the task
  // because calls_ is gone by the time the task finishes.
  if (hasCode()) Pending::start([call = calls_.secureScreen] { return secureGuarded(call, false); });
}

QString AppLockEnableFlow::maskCode(const QString& code) {
  QString masked = code;
  for (QChar& each : masked) {
    const char16_t c = each.unicode();
    // Only ASCII letters and digits are replaced, one for one, so length and grouping stay
    // visible: "AB12-CD" gives "••••-••".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) each = QChar(0x2022);
  }
  return masked;
}

QString AppLockEnableFlow::failTextOf(HardwareAuth status, const QString& localeName) {
  const AppLocalizations& t = textsOf(localeName);
  switch (status) {
    case HardwareAuth::sensor:
      return t.pick(QStringLiteral("Fingerprint is unavailable right now. Open the lid and try again."),
                    QStringLiteral("Отпечаток сейчас недоступен. Откройте крышку и попробуйте снова."),
                    QStringLiteral("指纹暂时不可用。请打开盖子后再试。"));
    case HardwareAuth::unavailable:
      return t.pick(QStringLiteral("This device has no system authentication"),
                    QStringLiteral("На устройстве нет системной аутентификации"),
                    QStringLiteral("这台设备没有可用的系统认证"));
    case HardwareAuth::blocked:
      return t.pick(QStringLiteral("Verification is locked. Unlock it with the device passcode, then open the app."),
                    QStringLiteral("Проверка заблокирована. Сначала введите пароль устройства, затем откройте приложение."),
                    QStringLiteral("验证已锁定。先用本机锁屏密码解开，再打开应用。"));
    case HardwareAuth::cooldown:
      return t.pick(QStringLiteral("Verification is briefly locked. Wait a moment and try again."),
                    QStringLiteral("Проверка временно заблокирована. Подождите и попробуйте снова."),
                    QStringLiteral("系统暂时锁住了验证。等一会儿再试。"));
    case HardwareAuth::failed:
      return t.pick(QStringLiteral("Verify identity"), QStringLiteral("Подтверждение личности"),
                    QStringLiteral("验证身份"));
    // These answers show no text. With every case listed and no default, a compiler can warn when
    // a new answer is added.
    case HardwareAuth::ok:
    case HardwareAuth::cancel:
    case HardwareAuth::lockout:
    case HardwareAuth::invalidated:
      break;
  }
  return {};
}

QString AppLockEnableFlow::failText() const {
  // A code on screen outranks any earlier failure. A throw comes next; verify() clears failed_ in
  // that case, so the two never compete.
  if (hasCode()) return {};
  if (threw_) {
    return textsOf(localeName_).pick(QStringLiteral("The app lock was not turned on. Try again."),
                                     QStringLiteral("Блокировка не включена. Попробуйте снова."),
                                     QStringLiteral("应用锁没有开启，请再试一次。"));
  }
  return failed_ ? failTextOf(*failed_, localeName_) : QString();
}

void AppLockEnableFlow::checkAvailable() {
  if (!calls_.available) return;
  QCoro::connect(calls_.available(), this, [this](bool usable) {
    if (!usable) emit noHardwareKey();
  });
}

void AppLockEnableFlow::verify() {
  // The hasCode() test keeps a second attempt from replacing a code the user may not have written
  // down yet.
  if (busy_ || hasCode()) return;
  busy_ = true;
  emit changed();
  QCoro::connect(enableGuarded(calls_.enable), this, [this](std::optional<AppLockEnableResult> result) {
    threw_ = !result;
    // An answer without a recovery code means the lock was not turned on, and its status says why.
    // On success busy_ stays set until showCode() has finished.
    if (!result || !result->recoveryCode) {
      busy_ = false;
      failed_ = result ? std::optional(result->status) : std::nullopt;
      emit changed();
      return;
    }
    showCode(QString::fromStdString(*result->recoveryCode));
  });
}

void AppLockEnableFlow::showCode(const QString& code) {
  QPointer<AppLockEnableFlow> self(this);
  // The host keeps this function, so it holds a guarded pointer in place of this. The hasCode()
  // test ignores screenshots taken before the code is kept.
  calls_.setScreenshotListener([self] {
    if (self && self->hasCode()) emit self->screenshotTaken();
  });
  listening_ = true;
  // The code is kept at once: the lock is on and the code exists only here now.
  code_ = code;
  // The page is told of the code only after the secure screen call has ended, so the code is not
  // drawn before the guard was asked for. secureGuarded swallows a failure, so the code appears
  // even then.
  QCoro::connect(secureGuarded(calls_.secureScreen, true), this, [this] {
    busy_ = false;
    revealed_ = false;
    failed_.reset();
    emit changed();
  });
}

void AppLockEnableFlow::reveal() {
  // A second call returns at once; otherwise it would start the hold again.
  if (revealed_ || !hasCode()) return;
  revealed_ = true;
  countdown_ = kHoldSeconds;
  ticker_.start();
  emit changed();
}

void AppLockEnableFlow::tick() {
  // From 10, the tenth tick brings the countdown to 0 and stops the timer, about ten seconds after
  // the reveal at the default interval.
  if (countdown_ > 0) --countdown_;
  if (countdown_ <= 0) ticker_.stop();
  emit changed();
}

}  // namespace voma
