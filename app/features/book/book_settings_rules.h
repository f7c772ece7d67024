#pragma once
// What the settings hub of a book decides without the state: which tiles a member
// sees, whether a typed name is a rename at all, and where a leave goes next.
#include <optional>
#include <string>
#include <vector>

namespace voma {

// What the hub knows of the book it shows and of this device's member there.
struct HubFlags {
  bool local = false;
  bool loaded = false;          // in the catalog, current and its contents loaded
  bool manages = false;         // local, or loaded and the member manages it
  bool owns = false;            // local, or loaded and the member owns it
  bool managesCurrent = false;  // the member manages the current book
};

// The exchange-rate page has no tile: the base-currency picker's "Rate" action opens it.
enum class HubTile { ledgerData, baseCurrency, home, accounts, category, ledger, members, merchants, exportLedger,
                     activity, leave };

// The tiles in their order on the page.
std::vector<HubTile> hubTiles(const HubFlags& flags);

// The name a rename stores: the typed text trimmed and cut to a book name's
// width; none when that is empty or the name the book already has.
std::optional<std::string> renamedBookName(const std::string& current, const std::string& typed);

// After a leave answered: back home, a short message with the error code, or
// the question whether to retry or leave this device only.
enum class LeaveStep { home, message, fallback };
LeaveStep leaveStepOf(const std::optional<std::string>& word);

}  // namespace voma
