// The compact text is dump()'s, whatever the strings hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/common/json.h"
#include "domain/common/json_text.h"

namespace voma {
namespace {

TEST(JsonText, WritesWhatDumpWrites) {
  const char* texts[] = {
      R"({"b":1,"a":-2,"c":{"z":1.5,"y":[1,2.5,"x",null,true,false,{"q":18446744073709551615}]}})",
      R"({"quote\"":"back\\slash","ctl":"\u0001\b\f\n\r\t","del":"\u007f","utf":"\u00e9\u4e2d\ud83d\ude00"})",
      R"([{},[],"",0,-0.0,1e300,"tx:0190-ab:acc-1"])",
      R"("plain")",
      R"(12)",
      R"([-9223372036854775808,9223372036854775807,18446744073709551615,0,-1])",
  };
  for (const char* text : texts) {
    const Json value = Json::parse(text);
    // dump() is the reference, so number forms, escapes and key order must agree byte for byte.
    EXPECT_EQ(compactJsonText(value), value.dump()) << text;
  }
}

// A large value's text is measured before it is written: the measure must not
// change what is written, with or without strings to escape.
TEST(JsonText, WritesALargeValueAsDumpDoes) {
  Json synced = Json::object();
  Json keys = Json::array();
  for (int i = 0; i < 300; ++i) {
    // Every seventh key grows when escaped: its six-byte tail of tab, quoted q and a two-byte
    // letter takes nine bytes in the text, so a measure that counted raw bytes would come out
    // short.
    const std::string key = "tx:" + std::to_string(i) + (i % 7 == 0 ? "\t\"q\"\u00e9" : "");
    synced[key] = std::string(64, 'a' + i % 26);
    keys.push_back(key);
  }
  // The same keys appear as member names and as array elements, at several depths, so both places
  // are measured with escapes.
  const Json values[] = {
      synced,
      Json{{"ops", keys}},
      Json::array({"outbox", Json{{"queue", keys}, {"sent", Json::array()}}}),
      Json{{"state", Json{{"synced", synced}, {"pushed", keys}, {"n", 12}}}},
  };
  for (const Json& value : values) EXPECT_EQ(compactJsonText(value), value.dump());
}

TEST(JsonText, WritesAStringAsDumpDoes) {
  const std::string texts[] = {"", "plain", "b1\ttx:1", "\"\\/", std::string("\0\x01\x1f\x7f", 4),
                               "\b\f\n\r\t", "\u00e9\u4e2d", "mixed\t\u00e9"};
  for (const std::string& text : texts) {
    // Starting from a non-empty string shows that the function appends and keeps what is already
    // there.
    std::string out = "[";
    appendJsonString(out, text);
    // The failure message prints the escaped form, because some of these texts hold control bytes,
    // a NUL among them.
    EXPECT_EQ(out, "[" + Json(text).dump()) << Json(text).dump();
  }
}

TEST(JsonText, RefusesBrokenUtf8AsDumpDoes) {
  // The byte 0xff never occurs in UTF-8, and dump() by default throws type_error on it.
  const Json value = Json{{"k", std::string("\xff")}};
  EXPECT_THROW(compactJsonText(value), nlohmann::json::type_error);
}

}  // namespace
}  // namespace voma
