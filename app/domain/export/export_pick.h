#pragma once
// The choice of one export filter: the offered ids in titled groups, what ticking
// an item or a group header does to the chosen set, the search over them and the
// value a filter row shows.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace voma {

using ExportIdSet = std::set<std::string>;

struct ExportPickItem {
  std::string id;
  std::string label;
  std::optional<std::string> secondLine;  // an account's currency
  std::string icon;                       // a category icon, or a member's id for a face
  std::int64_t color = 0;                 // ARGB of the icon
  bool face = false;                      // the leading control is the member's face
};

struct ExportPickGroup {
  std::optional<std::string> section;  // heading above the group when it changes
  std::optional<std::string> title;    // a titled group has a tri-state header
  std::string icon;
  std::int64_t color = 0;
  std::optional<std::string> groupId;  // the parent category's own id
  std::vector<ExportPickItem> items;

  // The group id, when there is one, and the ids of the items.
  ExportIdSet ids() const;
};

// Every id of every group.
ExportIdSet exportPickAll(const std::vector<ExportPickGroup>& groups);

enum class ExportPickMark { none, some, all };
ExportPickMark exportGroupMark(const ExportIdSet& picked, const ExportPickGroup& group);

// Ticking an item also picks its group's id; unticking the last picked item of a
// group with a group id drops that id too.
void exportPickSetOne(ExportIdSet& picked, const ExportPickGroup& group, const std::string& id, bool on);
void exportPickSetGroup(ExportIdSet& picked, const ExportPickGroup& group, bool on);

// The groups a query shows: a group whose section or title matches whole, else
// only its matching items; an empty query shows everything.
std::vector<ExportPickGroup> exportPickFiltered(const std::vector<ExportPickGroup>& groups, const std::string& query);

// How much of a filter is chosen: counts only the offered ids; `all` when every
// offered id is chosen (also when nothing is offered).
struct ExportPickCount {
  std::size_t picked = 0;
  std::size_t total = 0;
  bool all() const { return picked >= total; }
};
// No selection means every offered id.
ExportPickCount exportPickCount(const std::optional<ExportIdSet>& selection, const std::vector<ExportPickGroup>& groups);

}  // namespace voma
