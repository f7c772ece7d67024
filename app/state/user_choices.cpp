/*
 * Edits three kinds of user choices, each with its own place to be written: shortcuts go out with
 * the current book, AI settings into the preferences, and payees through the profile. A change is
 * first made in memory and announced to listeners, then written, so pages show it without waiting
 * and a failed write does not undo it. API keys are the exception: they go to the secure store
 * before the matching settings change. Coroutines that use members after a wait check the lifetime
 * first.
 */
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/user_choices.h"

#include <QSettings>
#include <algorithm>

#include "domain/ai/ai_key_store.h"
#include "domain/common/state_error.h"
#include "state/preferences.h"
#include "state/state_core.h"

namespace voma {
namespace {

const QString kAiKey = QStringLiteral("ai_ledger");

}  // namespace

// ---- shortcuts -------------------------------------------------------------------

std::vector<ComposeShortcut> UserChoices::shortcutsOf(const std::string& bookId) const {
  std::vector<ComposeShortcut> shortcuts;
  for (const ComposeShortcut& shortcut : core_.rows().shortcuts) {
    if (shortcut.bookId == bookId) shortcuts.push_back(shortcut);
  }
  return shortcuts;
}

QCoro::Task<> UserChoices::addComposeShortcut(ComposeShortcut shortcut) {
  const LifeWatch alive = lifetime_.watch();
  std::vector<ComposeShortcut> shortcuts = core_.rows().shortcuts;
  shortcuts.push_back(std::move(shortcut));
  core_.rows().shortcuts = std::move(shortcuts);
  core_.notifyListeners();
  co_await core_.persistBook(core_.rows().currentBookId, {});
  alive.check();
}

QCoro::Task<> UserChoices::removeComposeShortcut(std::string id) {
  const LifeWatch alive = lifetime_.watch();
  std::vector<ComposeShortcut> shortcuts = core_.rows().shortcuts;
  // An id that matches nothing removes nothing, yet listeners are still notified and the book is
  // still written.
  std::erase_if(shortcuts, [&](const ComposeShortcut& shortcut) { return shortcut.id == id; });
  core_.rows().shortcuts = std::move(shortcuts);
  core_.markIdsStale();
  core_.notifyListeners();
  co_await core_.persistBook(core_.rows().currentBookId, {});
  alive.check();
}

// ---- AI settings -------------------------------------------------------------------

void UserChoices::loadFromPreferences(QSettings& preferences) {
  ai_ = AiSettings::decode(readPreferenceText(preferences, kAiKey));
}

// Every change of the AI settings made by a setter ends here, so memory, preferences and listeners
// stay in step. Nothing in it waits: by the time a caller's co_await returns, the new settings
// have been handed to the preferences.
QCoro::Task<> UserChoices::saveAi_(AiSettings settings) {
  ai_ = std::move(settings);
  writePreference(core_.preferences(), kAiKey, QString::fromStdString(ai_.encode()));
  core_.notifyListeners();
  co_return;
}

QCoro::Task<> UserChoices::setAiEnabled(bool enabled) { co_await saveAi_(ai_.withEnabled(enabled)); }

QCoro::Task<> UserChoices::setAiActive(AiVendor vendor) {
  // The test result is read from the settings in memory; a service not marked ready leaves them
  // untouched, with no notification either.
  if (!ai_.prefsFor(vendor).ready) co_return;
  co_await saveAi_(ai_.withActive(vendor));
}

QCoro::Task<> UserChoices::saveAiVendorKey(AiVendor vendor, std::string key) {
  const LifeWatch alive = lifetime_.watch();
  // The key is stored first. If that throws, the settings keep their old ready mark, which still
  // describes the old key. Once it succeeds the mark is cleared, because the new key has not been
  // tested.
  co_await writeAiKey(core_.secrets(), vendor, std::move(key));
  alive.check();
  co_await saveAi_(ai_.markReady(vendor, false));
}

QCoro::Task<> UserChoices::setAiVendorPrefs(AiVendor vendor, std::optional<std::string> endpoint,
                                            std::optional<std::string> model) {
  // Refused before anything changes: a key must never travel in the clear.
  if (endpoint) {
    // This must run before the endpoint is moved into the new preferences below. An absent
    // endpoint skips the check, so changing only the model cannot fail here.
    if (const auto problem = aiEndpointProblem(*endpoint)) throw StateError(std::string(aiEndpointProblemText(*problem)));
  }
  const AiVendorPrefs prefs = ai_.prefsFor(vendor).copyWith(std::move(model), std::move(endpoint), false);
  co_await saveAi_(ai_.withVendor(vendor, prefs).markReady(vendor, false));
}

QCoro::Task<std::optional<std::string>> UserChoices::aiVendorKey(AiVendor vendor) {
  co_return co_await readAiKey(core_.secrets(), vendor);
}

QCoro::Task<> UserChoices::markAiVendorReady(AiVendor vendor, bool ready) {
  co_await saveAi_(ai_.markReady(vendor, ready));
}

QCoro::Task<> UserChoices::clearAiVendor(AiVendor vendor) {
  const LifeWatch alive = lifetime_.watch();
  // The key goes before the settings: if the deletion throws, the settings still show the service,
  // and the user can try to clear it again.
  co_await deleteAiKey(core_.secrets(), vendor);
  alive.check();
  co_await saveAi_(ai_.clearVendor(vendor));
}

// ---- payees --------------------------------------------------------------------------

std::optional<ReimbursePayee> UserChoices::reimbursePayee(const std::string& id) const {
  const auto& payees = payees_;
  const auto found = std::find_if(payees.begin(), payees.end(), [&](const ReimbursePayee& p) { return p.id == id; });
  if (found == payees.end()) return std::nullopt;
  // Returns a copy, so the caller's payee stays valid when the list is replaced later.
  return *found;
}

QCoro::Task<> UserChoices::saveReimbursePayee(ReimbursePayee payee) {
  std::vector<ReimbursePayee> payees = payees_;
  // With payees a and b stored, saving b overwrites the second entry and keeps its position, while
  // saving c adds a third. The edit is made on a copy that then replaces the profile's list, which
  // payees_ refers to.
  const auto same = std::find_if(payees.begin(), payees.end(), [&](const ReimbursePayee& p) { return p.id == payee.id; });
  if (same == payees.end()) {
    payees.push_back(std::move(payee));
  } else {
    *same = std::move(payee);
  }
  payees_ = std::move(payees);
  core_.notifyListeners();
  co_await persistProfile_();
}

QCoro::Task<> UserChoices::deleteReimbursePayee(std::string id) {
  std::vector<ReimbursePayee> payees = payees_;
  std::erase_if(payees, [&](const ReimbursePayee& p) { return p.id == id; });
  payees_ = std::move(payees);
  core_.markIdsStale();
  core_.notifyListeners();
  co_await persistProfile_();
}

// Sealed under the app key while the app lock is on, under the device key otherwise.
QCoro::Task<> UserChoices::persistProfile_() {
  const LifeWatch alive = lifetime_.watch();
  // The lock state is read when the write begins, so turning the lock on or off later does not
  // reseal what this call wrote.
  co_await profile_.persist(lock_.on);
  alive.check();
}

}  // namespace voma
