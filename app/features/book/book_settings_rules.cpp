/*
 * Decides from plain values alone and holds no state: flags give the tile list, two names give a
 * rename or none, and the word a leave answered gives the next step.
 */
#include "features/book/book_settings_rules.h"

#include "domain/names/book_name.h"
#include "domain/sync/sync_words.h"

namespace voma {

std::vector<HubTile> hubTiles(const HubFlags& flags) {
  std::vector<HubTile> tiles;
  const auto add = [&](bool shown, HubTile tile) {
    if (shown) tiles.push_back(tile);
  };
  add(flags.manages && flags.owns, HubTile::ledgerData);
  add(flags.manages, HubTile::baseCurrency);
  add(flags.manages, HubTile::home);
  add(flags.manages, HubTile::accounts);
  add(flags.manages, HubTile::category);
  add(flags.manages && flags.managesCurrent, HubTile::ledger);
  add(flags.manages, HubTile::members);
  add(flags.manages, HubTile::merchants);
  add(flags.local || flags.loaded, HubTile::exportLedger);
  add(flags.manages, HubTile::activity);
  add(!flags.local && !flags.owns, HubTile::leave);
  return tiles;
}

namespace {

std::string trimmed(const std::string& text) {
  constexpr const char* kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<std::string> renamedBookName(const std::string& current, const std::string& typed) {
  // The cut can leave a space at the end, hence the second trim; " Home " typed over "Home" then
  // compares equal and is no rename.
  const std::string name = trimmed(clampBookName(trimmed(typed)));
  if (name.empty() || name == current) return std::nullopt;
  return name;
}

LeaveStep leaveStepOf(const std::optional<std::string>& word) {
  // An empty optional is never equal to "left", so a leave without a word is decided by the cloud
  // error test.
  if (word == "left") return LeaveStep::home;
  return cloudErrorAllowsLocalDrop(word) ? LeaveStep::fallback : LeaveStep::message;
}

}  // namespace voma
