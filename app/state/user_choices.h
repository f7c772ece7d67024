#pragma once
// Three small stores of the user's choices: the entry shortcuts of each book
// (written with their book), the settings of AI-assisted entry (in the
// preferences under "ai_ledger", the services' API keys only in the secure store)
// and the saved reimbursement payees (inside the sealed local profile). Each
// change replaces the value in memory and notifies before it writes; a failed
// write reaches the caller.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <vector>

#include "domain/ai/ai_settings.h"
#include "domain/common/lifetime.h"
#include "domain/records/compose_shortcut.h"
#include "domain/records/reimburse_payee.h"

class QSettings;

namespace voma {

class AppLock;
class AppProfile;
class StateCore;

class UserChoices {
 public:
  // The payees are the profile's list: they are sealed with it.
  UserChoices(StateCore& core, std::vector<ReimbursePayee>& payees, AppProfile& profile, const AppLock& lock)
      : core_(core), payees_(payees), profile_(profile), lock_(lock) {}
  ~UserChoices() { lifetime_.end(); }

  std::vector<ComposeShortcut> shortcutsOf(const std::string& bookId) const;
  QCoro::Task<> addComposeShortcut(ComposeShortcut shortcut);
  QCoro::Task<> removeComposeShortcut(std::string id);

  const AiSettings& aiSettings() const { return ai_; }
  QCoro::Task<> setAiEnabled(bool enabled);
  // Only a service that passed its connection test becomes active; else nothing is written.
  QCoro::Task<> setAiActive(AiVendor vendor);
  // A new key, model or endpoint must pass the connection test again. An endpoint
  // that is neither https nor http to this computer throws StateError with the
  // message to show, and nothing changes.
  QCoro::Task<> saveAiVendorKey(AiVendor vendor, std::string key);
  QCoro::Task<> setAiVendorPrefs(AiVendor vendor, std::optional<std::string> endpoint,
                                 std::optional<std::string> model);
  QCoro::Task<> markAiVendorReady(AiVendor vendor, bool ready);
  // The service's stored key, for its requests and its own page only.
  QCoro::Task<std::optional<std::string>> aiVendorKey(AiVendor vendor);
  QCoro::Task<> clearAiVendor(AiVendor vendor);

  std::optional<ReimbursePayee> reimbursePayee(const std::string& id) const;
  // Replaces the payee with the same id in place, or appends it.
  QCoro::Task<> saveReimbursePayee(ReimbursePayee payee);
  QCoro::Task<> deleteReimbursePayee(std::string id);

  void loadFromPreferences(QSettings& preferences);

 private:
  QCoro::Task<> saveAi_(AiSettings settings);
  QCoro::Task<> persistProfile_();

  StateCore& core_;
  std::vector<ReimbursePayee>& payees_;
  AppProfile& profile_;
  const AppLock& lock_;
  Lifetime lifetime_;
  AiSettings ai_ = AiSettings::defaults();
};

}  // namespace voma
