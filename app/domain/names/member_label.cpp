/*
 * Both functions trim white space before they look at an alias, so a missing alias and a blank one
 * are treated alike.
 */
#include "domain/names/member_label.h"

#include <algorithm>

#include "domain/common/white_space.h"

namespace voma {

std::string aliasForOthers(const std::optional<std::string>& alias, std::string_view name, bool isOwner) {
  const std::string_view trimmed = alias ? trimWhiteSpace(*alias) : std::string_view();
  if (!trimmed.empty()) return std::string(trimmed);
  return isOwner ? std::string(trimWhiteSpace(name)) : std::string();
}

std::optional<MemberAliasIssue> memberAliasIssue(std::string_view proposed,
                                                 const std::vector<std::optional<std::string>>& otherAliases) {
  const std::string_view alias = trimWhiteSpace(proposed);
  if (alias.empty()) return MemberAliasIssue::empty;
  // Members without an alias become an empty view here, which cannot equal the non-empty alias, so
  // they never cause a duplicate. Case counts: "Bob" and "bob" are different aliases.
  const bool taken = std::any_of(otherAliases.begin(), otherAliases.end(), [&](const std::optional<std::string>& other) {
    return (other ? trimWhiteSpace(*other) : std::string_view()) == alias;
  });
  if (taken) return MemberAliasIssue::duplicate;
  return std::nullopt;
}

}  // namespace voma
