// The two settings of the lock, and the wipe when verification reaches the
// system limit with wipe-on-failure on.
#include <QDebug>
#include <exception>
#include <set>

#include "domain/crypto/app_lock_decision.h"
#include "domain/crypto/app_lock_secrets.h"
#include "domain/crypto/secret_store.h"
#include "domain/platform/platform_hardware_key.h"
#include "domain/vault/book_store.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/sync_coordination.h"

namespace voma {

QCoro::Task<> AppLock::setDestroy(bool value) {
  const LifeWatch alive = lifetime_.watch();
  if (!on) co_return;
  destroy = value;
  co_await persist();
  alive.check();
  core_.notifyListeners();
}

QCoro::Task<> AppLock::setGrace(std::int64_t seconds) {
  const LifeWatch alive = lifetime_.watch();
  if (!on) co_return;
  graceSec = clampAppLockGrace(seconds);
  co_await persist();
  alive.check();
  core_.notifyListeners();
}

QCoro::Task<> AppLock::wipe() {
  const LifeWatch alive = lifetime_.watch();
  co_await PlatformHardwareKey::instance().destroy();
  alive.check();
  co_await secrets_().remove(kAppKeyHardwareEntry);
  alive.check();
  co_await secrets_().remove(kAppKeyRecoveryEntry);
  alive.check();
  host_.vault()->deleteProfileSeal();
  co_await profile_.dropPlaintext();
  alive.check();
  profile_.clearMemory();
  appKey_.reset();
  keyToRebind_.reset();
  co_await dropBooksLocal_();
  alive.check();
  on = false;
  keyLost = false;
  fails_ = 0;
  disarm();
  co_await persist();
  alive.check();
  core_.notifyListeners();
}

// Each book goes the way a removed book goes; a book that fails to go in full
// does not keep the others. The catalog is read again after each book, so that a
// book that moved to a new id meanwhile goes as well.
QCoro::Task<> AppLock::dropBooksLocal_() {
  const LifeWatch alive = lifetime_.watch();
  std::set<std::string> tried;
  const auto nextBook = [&]() -> std::optional<std::string> {
    for (const Book& book : host_.heldBooks()) {
      if (!tried.contains(book.id)) return book.id;
    }
    return std::nullopt;
  };
  const auto report = [this](std::exception_ptr failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma app lock wipe: a book was not removed in full:" << e.what();
      host_.reportWriteFailure(QStringLiteral("book removal"), QString::fromUtf8(e.what()));
    } catch (...) {
    }
  };
  while (const std::optional<std::string> next = nextBook()) {
    const std::string id = *next;
    tried.insert(id);
    std::exception_ptr failure;
    try {
      co_await core_.sync().forgetBook(id);
      alive.check();
    } catch (...) {
      alive.check();
      failure = std::current_exception();
    }
    if (failure) report(failure);
    failure = nullptr;
    try {
      co_await host_.dropBookLocal(id);
      alive.check();
    } catch (...) {
      alive.check();
      failure = std::current_exception();
    }
    if (failure) report(failure);
  }
}

}  // namespace voma
