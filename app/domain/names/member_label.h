#pragma once
// How a member is labelled for other members, and when an alias is refused.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

enum class MemberAliasIssue { empty, duplicate };
inline constexpr std::array<std::string_view, 2> kMemberAliasIssueNames{"empty", "duplicate"};

// What others see of a member: the trimmed alias; without one, the owner's trimmed
// name, and nothing for anyone else.
std::string aliasForOthers(const std::optional<std::string>& alias, std::string_view name, bool isOwner);

// Checked before an alias is saved, against the aliases of every other member.
std::optional<MemberAliasIssue> memberAliasIssue(std::string_view proposed,
                                                 const std::vector<std::optional<std::string>>& otherAliases);

}  // namespace voma
