#include "widgets/screen_wake.h"

#include <QDebug>
#include <exception>

namespace voma {

QCoro::Task<> ScreenWake::setFor(const void* owner, bool on) {
  if (on) {
    owners_.insert(owner);
  } else {
    owners_.erase(owner);
  }
  co_await sync(false);
}

QCoro::Task<> ScreenWake::refresh() { co_await sync(true); }

QCoro::Task<bool> ScreenWake::tryToggle(bool on) {
  try {
    co_return co_await toggle_(on);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma screen wake: toggle failed:" << e.what();
    co_return false;
  }
}

QCoro::Task<> ScreenWake::sync(bool force) {
  const bool want = wanted();
  if (!force && applied_ == want) co_return;
  applied_ = want;
  const uint64_t generation = ++generation_;
  const bool ok = co_await tryToggle(want);
  if (!ok && generation_ == generation) applied_.reset();  // the next sync tries again
  // A later request started while this one waited; when it finished first, the
  // platform may now hold this request's state instead of the owners'.
  if (generation_ != generation && want != wanted()) co_await sync(true);
}

namespace {

ScreenWake& processScreenWake() {
  static ScreenWake* wake = new ScreenWake(platformScreenWakeToggle());  // lives as long as the process
  return *wake;
}

}  // namespace

QCoro::Task<> setScreenWakeFor(const void* owner, bool on) { co_await processScreenWake().setFor(owner, on); }

QCoro::Task<> refreshScreenWake() { co_await processScreenWake().refresh(); }

}  // namespace voma
