#pragma once
// What the account and category pickers list: the recently used items on top,
// then titled sections (and, for accounts that belong to a merchant, titled
// groups inside a section), all of the current book.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/tx.h"

namespace voma {

class AppState;
struct AppLocalizations;

struct PickItem {
  std::string id;
  std::string title;
  std::string icon;
  std::int64_t color = 0;  // ARGB
};

struct PickGroup {
  std::string title;
  std::vector<PickItem> items;
};

struct PickSection {
  std::string title;
  std::vector<PickItem> items;  // loose, shown straight under the title
  std::vector<PickGroup> groups;
};

inline constexpr std::size_t kRecentPickLimit = 10;

PickItem pickItemOf(const AppState& state, const Account& account);

// The offered accounts most recently used, newest first, a transfer's from
// account before its to account, at most ten.
std::vector<PickItem> recentAccountItems(const AppState& state, const std::vector<Account>& offered);
// The leaf categories of the kind most recently used, newest first, at most ten.
std::vector<PickItem> recentCategoryItems(const AppState& state, TxType kind);
// One section per account type that has offered accounts, in the fixed type order.
std::vector<PickSection> accountSections(const AppState& state, const AppLocalizations& texts,
                                         const std::vector<Account>& offered);
// One section per parent with children, then the categories without a parent.
std::vector<PickSection> categorySections(const AppState& state, const AppLocalizations& texts, TxType kind);

}  // namespace voma
