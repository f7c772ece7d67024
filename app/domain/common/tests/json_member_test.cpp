// A member set without copying the others leaves the object as assigning it would.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/common/json_member.h"

namespace voma {
namespace {

TEST(JsonMember, SetsAsAssigningWould) {
  struct Case {
    const char* object;
    const char* key;
    Json value;
  };
  // The first two rows add a member, the last two replace one that is already there, once with a
  // value of another type (an object gives way to an array).
  const Case cases[] = {
      {R"({})", "w", "peer"},
      {R"({"kind":"tx_put","tx":{"id":"t1","files":[{"id":"f"}]},"v":2})", "w", "peer"},
      {R"({"kind":"tx_put","w":"old","tx":{"id":"t1"}})", "w", "peer"},
      {R"({"b":1,"a":{"c":[1,2]}})", "a", Json::array({3})},
  };
  for (const Case& each : cases) {
    Json expected = Json::parse(each.object);
    expected[each.key] = each.value;
    Json object = Json::parse(each.object);
    setJsonMember(object, each.key, each.value);
    // Comparing the texts rather than the trees makes a changed key order fail too.
    EXPECT_EQ(object.dump(), expected.dump()) << each.object;
  }
}

TEST(JsonMember, MovesTheOtherMembersTrees) {
  Json object = Json::parse(R"({"tx":{"note":"a note long enough to live on the heap"}})");
  // The address of the string's buffer tells a move from a copy: a moved string keeps its heap
  // buffer, a copied one gets a new buffer.
  const char* note = object["tx"]["note"].get_ref<const std::string&>().data();
  setJsonMember(object, "w", "peer");
  EXPECT_EQ(object["tx"]["note"].get_ref<const std::string&>().data(), note);
}

TEST(JsonMember, RoomKeepsTheMembersAndTheirTrees) {
  Json object = Json::parse(R"({"b":1,"tx":{"note":"a note long enough to live on the heap"},"a":[2]})");
  const std::string before = object.dump();
  const char* note = object["tx"]["note"].get_ref<const std::string&>().data();
  makeRoomForMembers(object, 8);
  EXPECT_EQ(object.dump(), before);
  // Taken only after the room is made, since making room may itself move the members.
  EXPECT_EQ(object["tx"]["note"].get_ref<const std::string&>().data(), note);
  // Members added within the room leave the others where they are.
  const Json* tree = &object["tx"];
  // Eight new keys, exactly the room asked for; one more could move the members and leave the
  // pointer dangling.
  for (const char* key : {"c", "d", "e", "f", "g", "h", "i", "j"}) object[key] = 0;
  EXPECT_EQ(&object["tx"], tree);
}

}  // namespace
}  // namespace voma
