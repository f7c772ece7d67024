/*
 * Record look-ups go to the application state once per id and are answered from maps afterwards.
 * The maps are filled inside const methods and never cleared, so an object shows each record as it
 * was when first asked for and has to be replaced once the state changes. The search key is
 * separate from these maps and reads the state afresh on each call.
 */
#include "features/ledger/state_ledger_facts.h"

#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// A miss is stored as an empty optional, so an unknown id is searched for only once as well. The
// returned pointer stays valid while the cache lives, since an unordered_map does not move its
// elements when it grows.
template <class T, class Find>
const T* remembered(std::unordered_map<std::string, std::optional<T>>& cache, const std::string& id, Find find) {
  auto it = cache.find(id);
  if (it == cache.end()) it = cache.emplace(id, find()).first;
  return it->second ? &*it->second : nullptr;
}

}  // namespace

StateLedgerFacts::StateLedgerFacts(const AppState& state) : state_(state) {}
StateLedgerFacts::~StateLedgerFacts() = default;

const Category* StateLedgerFacts::category(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  return remembered(categories_, *id, [&] { return state_.category(id); });
}

const Account* StateLedgerFacts::account(const std::optional<std::string>& id) const {
  if (!id) return nullptr;
  return remembered(accounts_, *id, [&] { return state_.account(*id); });
}

// Remembered by id alone: a second account object with the same id gets the first one's title,
// even if its name differs.
std::string StateLedgerFacts::accountTitle(const Account& account) const {
  auto it = titles_.find(account.id);
  if (it == titles_.end()) it = titles_.emplace(account.id, state_.setup().accountTitle(account)).first;
  return it->second;
}

std::string StateLedgerFacts::memberLabel(const std::string& memberId) const {
  auto it = labels_.find(memberId);
  if (it == labels_.end()) it = labels_.emplace(memberId, state_.members().memberLabel(state_.members().person(memberId))).first;
  return it->second;
}

const Merchant* StateLedgerFacts::merchant(const std::string& id) const {
  return remembered(merchants_, id, [&] { return state_.merchantById(id); });
}

const BookDoc* StateLedgerFacts::doc(const std::optional<std::string>& id) const {
  if (!id || id->empty()) return nullptr;
  return remembered(docs_, *id, [&] { return state_.docById(*id); });
}

// Control characters set ids and texts apart, so that id "a" with text "bc" and id "ab" with text
// "c" give different keys. The order of the lists counts too: the same names in another order make
// another key.
std::string ledgerSearchFactsKey(const AppState& state) {
  std::string key = state.currentBookId;
  const auto add = [&](const std::string& id, const std::string& text) {
    key += '\x1e';
    key += id;
    key += '\x1f';
    key += text;
  };
  for (const Category& category : state.categories) add(category.id, category.name);
  for (const Account& account : state.accountsOf(state.currentBookId)) add(account.id, state.setup().accountTitle(account));
  for (const Person& person : state.members().people()) add(person.id, state.members().memberLabel(person));
  return key;
}

}  // namespace voma
