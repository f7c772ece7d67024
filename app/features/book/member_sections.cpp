/*
 * Sorts a book's people into display sections in three passes over the same list, and toggles ids
 * in a picked list. The first pass takes the owners, the second fills one section per permission
 * group, and the last collects whoever the second did not place. The later passes skip owners
 * whatever groups they carry, so an owner stands in the first section only.
 */
#include "features/book/member_sections.h"

#include <algorithm>

namespace voma {

std::vector<MemberSection> memberSections(const std::vector<Person>& members,
                                          const std::vector<PermissionGroup>& groups) {
  std::vector<MemberSection> sections;
  MemberSection owners{MemberSection::Kind::owners, {}, {}};
  for (const Person& each : members) {
    if (each.role == MemberRole::owner) owners.members.push_back(each);
  }
  if (!owners.members.empty()) sections.push_back(std::move(owners));

  std::vector<std::string> grouped;
  for (const PermissionGroup& group : groups) {
    MemberSection section{MemberSection::Kind::role, group.id, {}};
    for (const Person& each : members) {
      if (each.role == MemberRole::owner) continue;
      if (std::find(each.permGroupIds.begin(), each.permGroupIds.end(), group.id) == each.permGroupIds.end()) continue;
      section.members.push_back(each);
      // A member with two roles is pushed twice, which is harmless as the list is only searched.
      // Someone whose group ids match nothing in `groups` is never pushed and so ends up
      // ungrouped.
      grouped.push_back(each.id);
    }
    if (!section.members.empty()) sections.push_back(std::move(section));
  }

  MemberSection ungrouped{MemberSection::Kind::ungrouped, {}, {}};
  for (const Person& each : members) {
    if (each.role == MemberRole::owner) continue;
    if (std::find(grouped.begin(), grouped.end(), each.id) == grouped.end()) ungrouped.members.push_back(each);
  }
  if (!ungrouped.members.empty()) sections.push_back(std::move(ungrouped));
  return sections;
}

void togglePickedId(std::vector<std::string>& picked, const std::string& id) {
  const auto found = std::find(picked.begin(), picked.end(), id);
  if (found != picked.end()) {
    picked.erase(found);
  } else {
    picked.push_back(id);
  }
}

}  // namespace voma
