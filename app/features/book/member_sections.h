#pragma once
// How the members page groups a book's members: the owners, then one section per
// role in the book's order (a member with two roles stands in both), then the
// members no remaining role names. Members keep the book's order in each section.
#include <string>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/records/person.h"

namespace voma {

struct MemberSection {
  enum class Kind { owners, role, ungrouped };
  Kind kind = Kind::role;
  std::string groupId;  // the role's id; empty for owners and ungrouped
  std::vector<Person> members;
};

// Sections without members are left out.
std::vector<MemberSection> memberSections(const std::vector<Person>& members,
                                          const std::vector<PermissionGroup>& groups);

// An insertion-ordered set: an id present goes, an absent one joins at the end.
void togglePickedId(std::vector<std::string>& picked, const std::string& id);

}  // namespace voma
