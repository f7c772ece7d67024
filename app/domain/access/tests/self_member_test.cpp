/*
 * Checks the order in which a device is matched to a member of a book, and whether the match makes
 * it the owner. A table of cases pairs a member list with the device's keys and names the expected
 * member id and ownership; one loop runs them all through matchSelf.
 */
#include <gtest/gtest.h>

#include "domain/access/self_member.h"

namespace voma {
namespace {

Person member(const char* id, MemberRole role = MemberRole::member, const char* boundDevice = nullptr) {
  Person person;
  person.id = id;
  person.role = role;
  person.devices = std::vector<MemberDevice>{};
  if (boundDevice) person.devices->push_back(MemberDevice{boundDevice, "", 0});
  return person;
}

TEST(MatchSelf, FindsThisDevicesMemberByTheSharedOrder) {
  // The bound member stands before the one whose id is the device id, so a case won by the id
  // proves the rule and not the list order.
  const std::vector<Person> book = {
      member("m-owner", MemberRole::owner),
      member("m-bound", MemberRole::admin, "d-this"),
      member("d-this", MemberRole::member),
      member("m-other", MemberRole::viewer, "d-other"),
  };
  struct Case {
    const char* name;
    std::vector<Person> members;
    SelfKeys keys;
    const char* wantId;  // nullptr: no member
    bool wantOwner;
  };
  // Ownership follows the matched member's role, not the local-book flag: m-other, a viewer, comes
  // first in an own local book and is still no owner.
  const Case cases[] = {
      {"the actor entry wins over the device", book, {"d-this", "m-owner", false}, "m-owner", true},
      {"an actor no longer listed falls back to the device", book, {"d-this", "m-gone", false}, "d-this", false},
      {"the device id before a bound device", book, {"d-this", "", false}, "d-this", false},
      {"a bound device", {book[0], book[1], book[3]}, {"d-this", "", false}, "m-bound", false},
      {"own local book: its first member", {book[3], book[0]}, {"d-this", "", true}, "m-other", false},
      {"own local book without members: owner all the same", {}, {"d-this", "", true}, nullptr, true},
      {"a matching member beats the first one of an own book", book, {"d-other", "", true}, "m-other", false},
      {"shared book, no match: no member and no rights", {book[0], book[3]}, {"d-this", "", false}, nullptr, false},
      {"no device id matches no unbound member", {member("m1")}, {"", "", false}, nullptr, false},
  };
  for (const Case& c : cases) {
    const SelfMatch match = matchSelf(c.members, c.keys);
    if (c.wantId) {
      ASSERT_NE(match.member, nullptr) << c.name;
      EXPECT_EQ(match.member->id, c.wantId) << c.name;
    } else {
      EXPECT_EQ(match.member, nullptr) << c.name;
    }
    EXPECT_EQ(match.isOwner(), c.wantOwner) << c.name;
  }
}

}  // namespace
}  // namespace voma
