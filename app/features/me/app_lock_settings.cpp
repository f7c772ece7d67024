/*
 * Mirrors the lock settings of the app state for a page and passes the page's changes back. Data
 * runs one way: turnOff(), setWipe() and setGrace() only call the state, and the shown values
 * change when the follower runs rebuild(). Whether a hardware key is usable is asked once, in the
 * constructor, and arrives later. Every property shares the one changed() signal.
 */
#include "features/me/app_lock_settings.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>

#include "domain/crypto/app_lock_secrets.h"
#include "domain/platform/platform_hardware_key.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/profile/app_lock.h"

namespace voma {
namespace {

// A host that cannot answer counts as one without a hardware key.
QCoro::Task<bool> askedSafely(AppLockSettingsModel::AskAvailable ask) {
  try {
    co_return co_await ask();
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<> turnOffSafely(QPointer<AppState> state) {
  try {
    // The state is held by a guarded pointer; without one there is nothing to turn off, and the
    // task ends normally.
    if (state) co_await state->appLock().disable();
  } catch (const std::exception& e) {
    // The switch shows what the state holds: still on.
    qWarning().noquote() << "voma lock: the app lock was not turned off:" << e.what();
  }
}

}  // namespace

AppLockSettingsModel::AppLockSettingsModel(QObject* parent)
    : AppLockSettingsModel([] { return PlatformHardwareKey::instance().available(); }, parent) {}

AppLockSettingsModel::AppLockSettingsModel(AskAvailable ask, QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // Reads the current values at once, so the page does not start from the defaults when a state
  // exists.
  rebuild();
  // Until the answer arrives available_ is false, so with the lock off the switch cannot be used
  // yet.
  QCoro::connect(askedSafely(std::move(ask)), this, [this](bool usable) {
    available_ = usable;
    emit changed();
  });
}

// Defined here because the header only forward-declares StateFollower, and unique_ptr needs the
// complete type to delete it.
AppLockSettingsModel::~AppLockSettingsModel() = default;

void AppLockSettingsModel::setLocaleName(const QString& name) {
  // Setting the same name again must not notify, since each changed() makes every bound property
  // read again.
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

QString AppLockSettingsModel::graceLabelOf(std::int64_t seconds, const QString& localeName) {
  const bool zh = localeName == QLatin1String("zh");
  const bool ru = localeName == QLatin1String("ru");
  // Below 1 there is no number. From 1 to 59 the label counts seconds, and from 60 on whole
  // minutes, rounded down: 59 gives "59 sec", 60 gives "1 min" and 90 also gives "1 min".
  if (seconds < 1) return zh ? QStringLiteral("立刻") : ru ? QStringLiteral("Сразу") : QStringLiteral("Immediately");
  if (seconds > 59) {
    const QString minutes = QString::number(seconds / 60);
    return zh ? minutes + QStringLiteral("分钟") : minutes + (ru ? QStringLiteral(" мин") : QStringLiteral(" min"));
  }
  const QString number = QString::number(seconds);
  return zh ? number + QStringLiteral("秒") : number + (ru ? QStringLiteral(" сек") : QStringLiteral(" sec"));
}

QVariantList AppLockSettingsModel::graceChoices() const {
  QVariantList choices;
  for (const std::int64_t seconds : kAppLockGraceChoices) {
    choices.append(QVariantMap{{"value", QString::number(seconds)}, {"label", graceLabelOf(seconds, localeName_)}});
  }
  return choices;
}

void AppLockSettingsModel::rebuild() {
  // Without a state the last values stay as they are.
  if (const AppState* state = VomaScope::state()) {
    lockOn_ = state->appLock().on;
    wipeOn_ = state->appLock().destroy;
    grace_ = state->appLock().graceSec;
  }
  emit changed();
}

void AppLockSettingsModel::turnOff() {
  // busy_ bars a second request while the first still waits, and it also disables the switch
  // through switchUsable().
  if (busy_) return;
  busy_ = true;
  emit changed();
  QCoro::connect(turnOffSafely(QPointer<AppState>(VomaScope::state())), this, [this] {
    // lockOn_ is left alone here: it follows the state through rebuild(), so after a failure the
    // switch still shows the lock as on.
    busy_ = false;
    emit changed();
  });
}

void AppLockSettingsModel::setWipe(bool on) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  // wipeOn_ is not set here, so the page shows the new choice once the state has taken it. The
  // task runs under Pending, not tied to this model.
  Pending::start([state, on]() -> QCoro::Task<> { co_await state->appLock().setDestroy(on); });
}

void AppLockSettingsModel::setGrace(int seconds) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  Pending::start([state, seconds]() -> QCoro::Task<> { co_await state->appLock().setGrace(seconds); });
}

}  // namespace voma
