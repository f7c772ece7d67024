/*
 * Works on a set of chosen ids against groups of offered ones: ticking, the mark of a group
 * header, search and counting. A group's own id, when it has one, is an id like those of its
 * items, so marks and counts include it, and ticking has to keep it in step with the items.
 */
#include "domain/export/export_pick.h"

#include <algorithm>

#include "domain/names/search_text.h"

namespace voma {

ExportIdSet ExportPickGroup::ids() const {
  ExportIdSet all;
  if (groupId) all.insert(*groupId);
  for (const ExportPickItem& item : items) all.insert(item.id);
  return all;
}

ExportIdSet exportPickAll(const std::vector<ExportPickGroup>& groups) {
  ExportIdSet all;
  // The result is a set, so an id offered in two groups counts once.
  for (const ExportPickGroup& group : groups) all.merge(group.ids());
  return all;
}

ExportPickMark exportGroupMark(const ExportIdSet& picked, const ExportPickGroup& group) {
  const ExportIdSet ids = group.ids();
  const auto held = std::count_if(ids.begin(), ids.end(), [&](const std::string& id) { return picked.contains(id); });
  // Tested first, so a group without any ids shows none and not all.
  if (held == 0) return ExportPickMark::none;
  return held == static_cast<std::ptrdiff_t>(ids.size()) ? ExportPickMark::all : ExportPickMark::some;
}

void exportPickSetOne(ExportIdSet& picked, const ExportPickGroup& group, const std::string& id, bool on) {
  if (on) {
    picked.insert(id);
    if (group.groupId) picked.insert(*group.groupId);
    return;
  }
  picked.erase(id);
  // Without a group id there is nothing to drop, and a group without items has none whose
  // unticking could decide it.
  if (!group.groupId || group.items.empty()) return;
  // This has to follow the erase above, or the item just unticked would still count as picked.
  const bool anyLeft = std::any_of(group.items.begin(), group.items.end(),
                                   [&](const ExportPickItem& item) { return picked.contains(item.id); });
  if (!anyLeft) picked.erase(*group.groupId);
}

void exportPickSetGroup(ExportIdSet& picked, const ExportPickGroup& group, bool on) {
  for (const std::string& id : group.ids()) {
    if (on) {
      picked.insert(id);
    } else {
      picked.erase(id);
    }
  }
}

std::vector<ExportPickGroup> exportPickFiltered(const std::vector<ExportPickGroup>& groups, const std::string& query) {
  if (query.empty()) return groups;
  const auto hits = [&](const std::optional<std::string>& text) { return text && matchesSearch(*text, query); };
  std::vector<ExportPickGroup> shown;
  for (const ExportPickGroup& group : groups) {
    if (hits(group.section) || hits(group.title)) {
      shown.push_back(group);
      continue;
    }
    // The copy keeps the heading, title and group id; ids() on it then covers only the items
    // shown.
    ExportPickGroup part = group;
    part.items.clear();
    for (const ExportPickItem& item : group.items) {
      if (matchesSearch(item.label, query) || matchesSearch(item.secondLine.value_or(""), query))
        part.items.push_back(item);
    }
    if (!part.items.empty()) shown.push_back(std::move(part));
  }
  return shown;
}

ExportPickCount exportPickCount(const std::optional<ExportIdSet>& selection, const std::vector<ExportPickGroup>& groups) {
  const ExportIdSet all = exportPickAll(groups);
  if (!selection) return {all.size(), all.size()};
  // Counting runs over the offered ids, so chosen ids that are not offered are ignored: {a, x}
  // chosen from {a, b} gives 1 of 2.
  const auto picked = std::count_if(all.begin(), all.end(), [&](const std::string& id) { return selection->contains(id); });
  return {static_cast<std::size_t>(picked), all.size()};
}

}  // namespace voma
