/*
 * Pins down how a configuration is split into separately stored parts and joined back. Splitting
 * names each part and gives it a payload; joining gets the payloads alone, so these must carry the
 * field, position or member needed to rebuild the whole. The tests first fix the exact names and
 * payloads, then run both steps on shuffled parts, and then cover duplicate names, a lost binding
 * and odd device indexes. Percent-encoding is checked last, as it shapes the names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "domain/vault/config_records.h"
#include "domain/common/state_error.h"

namespace voma {
namespace {

std::vector<std::string> idsOf(const std::vector<ConfigPart>& parts) {
  std::vector<std::string> ids;
  for (const ConfigPart& part : parts) ids.push_back(part.id);
  return ids;
}

// Drops the part ids, because joinConfigRecords works from payloads only.
std::vector<Json> payloadsOf(const std::vector<ConfigPart>& parts) {
  std::vector<Json> payloads;
  for (const ConfigPart& part : parts) payloads.push_back(part.payload);
  return payloads;
}

// The same JSON whatever the key order of objects.
bool sameContent(const Json& a, const Json& b) {
  // Parsing into nlohmann::json, whose objects sort their keys, removes the insertion order that
  // Json keeps. Arrays still have to match in order.
  return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

// An action that does not throw gives "no error", which fails the comparison with the expected
// message. Exceptions other than StateError pass through to the test.
std::string expectStateError(const std::function<void()>& action) {
  try {
    action();
  } catch (const StateError& error) {
    return error.what();
  }
  return "no error";
}

// Each entry picks a naming or joining case: a device without an id, members with absent and with
// empty devices, an account id needing escapes, pipelines told apart by kind, and a category with
// nothing but its position.
Json sampleConfig() {
  return Json::parse(R"({
    "book": {"id": "book-abcde-p-me", "name": "Home"},
    "members": [
      {"id": "p-me", "name": "Me", "devices": [{"id": "d1", "name": "PC"}, {"name": "no id"}], "deviceCode": "AB12"},
      {"id": "p-2", "name": "Ann"},
      {"id": "p-3", "name": "Bo", "devices": []}
    ],
    "accounts": [{"id": "a/1 x", "name": "Cash"}, {"id": "a-2", "name": "Card"}],
    "merchants": [],
    "ownerDevices": [],
    "permGroups": [{"id": "g-1"}],
    "pipelines": [{"kind": "expense", "steps": []}, {"kind": "income"}],
    "features": {"docs": true},
    "categories": [{"name": "no reference"}],
    "fx": {"useProvider": false},
    "records": [{"id": "r-1", "at": 5}]
  })");
}

TEST(ConfigRecordsTest, SplitNamesEveryPart) {
  const auto parts = splitConfigRecords(sampleConfig());
  // Order matters, since the checks below pick parts by position. A list's own part comes before
  // its items, and a member's binding and devices come before the member. Items without a
  // reference use their index: the second device of p-me becomes device/p-me/1.
  const std::vector<std::string> expected = {
      "field/book",        "list/members",    "binding/p-me",   "device/p-me/d1", "device/p-me/1",
      "members/p-me",      "binding/p-2",     "members/p-2",    "binding/p-3",    "members/p-3",
      "list/accounts",     "accounts/a%2F1%20x", "accounts/a-2", "list/merchants", "list/ownerDevices",
      "list/permGroups",   "permGroups/g-1",  "list/pipelines", "pipelines/expense", "pipelines/income",
      "field/features",    "list/categories", "categories/0",   "field/fx",       "list/records",
      "records/r-1"};
  EXPECT_EQ(idsOf(parts), expected);
  EXPECT_EQ(parts[2].payload.dump(), R"({"member":"p-me","explicit":true,"deviceCode":"AB12"})");
  EXPECT_EQ(parts[4].payload.dump(), R"({"member":"p-me","index":1,"device":{"name":"no id"}})");
  // The member's value has lost devices and deviceCode, which travel in the device and binding
  // parts.
  EXPECT_EQ(parts[5].payload.dump(), R"({"field":"members","index":0,"value":{"id":"p-me","name":"Me"}})");
  EXPECT_EQ(parts[6].payload.dump(), R"({"member":"p-2","explicit":false,"deviceCode":null})");
}

TEST(ConfigRecordsTest, JoinRestoresTheConfigurationWhateverThePartOrder) {
  const Json config = sampleConfig();
  auto payloads = payloadsOf(splitConfigRecords(config));
  // A fixed seed repeats the same shuffles on each run.
  std::mt19937 shuffle(42);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(payloads.begin(), payloads.end(), shuffle);
    const Json joined = joinConfigRecords(payloads);
    Json expected = config;
    // Every member comes back with its deviceCode; devices only where the key was present.
    expected["members"][1]["deviceCode"] = nullptr;
    expected["members"][2]["deviceCode"] = nullptr;
    EXPECT_TRUE(sameContent(joined, expected)) << joined.dump();
    // An absent devices key and an empty list must stay distinct: p-2 had no key, p-3 had [].
    EXPECT_FALSE(joined["members"][1].contains("devices"));
    EXPECT_EQ(joined["members"][2]["devices"], Json::array());
  }
}

TEST(ConfigRecordsTest, NonListValueOfAListFieldTravelsAsAField) {
  const Json config = {{"accounts", {{"a", 1}}}};
  const auto parts = splitConfigRecords(config);
  EXPECT_EQ(idsOf(parts), std::vector<std::string>{"field/accounts"});
  EXPECT_EQ(joinConfigRecords(payloadsOf(parts)), config);
}

TEST(ConfigRecordsTest, DuplicateReferencesFail) {
  const Json pipelines = {{"pipelines", Json::array({{{"kind", "expense"}}, {{"kind", "expense"}}})}};
  EXPECT_EQ(expectStateError([&] { splitConfigRecords(pipelines); }), "Duplicate configuration entity");
  // An id that reads like another item's position collides too.
  const Json accounts = {{"accounts", Json::array({{{"id", "1"}}, {{"name", "second"}}})}};
  // The second account has no id, so its position 1 gives accounts/1, the name the first gets from
  // its id "1".
  EXPECT_EQ(expectStateError([&] { splitConfigRecords(accounts); }), "Duplicate configuration entity");
}

TEST(ConfigRecordsTest, MemberWithoutBindingFails) {
  auto payloads = payloadsOf(splitConfigRecords(sampleConfig()));
  // Only bindings carry "explicit", so the members part of p-2 stays and is left without its
  // binding.
  std::erase_if(payloads, [](const Json& p) { return p.contains("explicit") && p["member"] == "p-2"; });
  EXPECT_EQ(expectStateError([&] { joinConfigRecords(payloads); }), "Missing member device binding");
}

// Parts come from any device holding the book key: a device part whose index is
// missing or malformed joins as position 0, and a huge one as the last position,
// the same way list parts without a numeric index are kept.
TEST(ConfigRecordsTest, DevicePartWithoutUsableIndexJoinsAtItsNearestPosition) {
  // A device whose member is in no list is dropped without an error and creates no member.
  const Json alone = joinConfigRecords({Json::parse(R"({"member":"a","x":0,"device":1})")});
  EXPECT_EQ(alone, Json::object());

  struct Case {
    const char* index;  // the JSON text of the first device part's index; empty: none
    bool first;         // whether that device joins before the one at index 1
  };
  const Case cases[] = {
      {"", true},       {"\"1\"", true},  {"null", true},        {"[3]", true},
      {"-5", true},     {"0.5", true},    {"-1e300", true},      {"7", false},
      {"1e300", false}, {"18446744073709551615", false}, {"9223372036854775807", false},
  };
  for (const Case& c : cases) {
    Json odd = {{"member", "a"}, {"device", "odd"}};
    // A null text sets the key to a null value, which is a different case from leaving the key
    // out.
    if (*c.index) odd["index"] = Json::parse(c.index);
    const std::vector<Json> parts = {
        {{"field", "members"}, {"list", true}},
        {{"field", "members"}, {"index", 0}, {"value", {{"id", "a"}}}},
        {{"member", "a"}, {"explicit", true}, {"deviceCode", nullptr}},
        odd,
        {{"member", "a"}, {"index", 1}, {"device", "plain"}},
    };
    // The odd device is passed in first, so the cases that expect it last hold only if devices are
    // ordered by index.
    const Json expected = c.first ? Json::array({"odd", "plain"}) : Json::array({"plain", "odd"});
    EXPECT_EQ(joinConfigRecords(parts)["members"][0]["devices"], expected) << "index " << c.index;
  }
}

TEST(ConfigRecordsTest, MemberWithoutIdJoinsByPosition) {
  // With no id to refer to, the binding must find its member by position. The deviceCode comes
  // back as null although the input had none.
  const Json config = {{"members", Json::array({{{"name", "nameless"}, {"devices", Json::array()}}})}};
  const Json joined = joinConfigRecords(payloadsOf(splitConfigRecords(config)));
  EXPECT_EQ(joined["members"][0]["devices"], Json::array());
  EXPECT_TRUE(joined["members"][0]["deviceCode"].is_null());
}

TEST(ConfigRecordsTest, PercentEncodingIsThatOfAUriComponent) {
  EXPECT_EQ(percentEncode("aZ09-_.!~*'()"), "aZ09-_.!~*'()");
  // Escaping the slash keeps a reference from adding a level to a part name, and escaping the
  // percent sign keeps "a%2Fb" distinct from "a/b".
  EXPECT_EQ(percentEncode("a/b c%"), "a%2Fb%20c%25");
  // Encoding works on UTF-8 bytes, so these two characters give two and three escapes.
  EXPECT_EQ(percentEncode("é中"), "%C3%A9%E4%B8%AD");
}

}  // namespace
}  // namespace voma
