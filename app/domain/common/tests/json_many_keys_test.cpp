// Parsing objects with many keys: the same values and number types as the record
// JSON type's own parser, with every object's keys in sorted order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/common/json.h"
#include "domain/common/json_many_keys.h"

namespace voma {
namespace {

TEST(JsonManyKeys, KeepsEveryValueAndNumberTypeWithKeysSorted) {
  const char* texts[] = {
      R"({"b":1,"a":-2,"c":{"z":1.0,"y":[1,2.5,"x",null,true,{"q":18446744073709551615}]}})",
      R"([{"k":"\u00e9\n"},[],{}])",
      R"("plain")",
      R"({"dup":1,"dup":2})",
  };
  for (const char* text : texts) {
    EXPECT_EQ(parseJsonManyKeys(text).dump(), nlohmann::json::parse(text).dump()) << text;
  }
  const Json parsed = parseJsonManyKeys(R"({"b":1,"a":2})");
  EXPECT_EQ(parsed.begin().key(), "a");
  EXPECT_TRUE(parseJsonManyKeys("[1.0]")[0].is_number_float());
  EXPECT_TRUE(parseJsonManyKeys("[1]")[0].is_number_integer());
  EXPECT_THROW(parseJsonManyKeys("{\"a\":"), nlohmann::json::parse_error);
}

TEST(JsonManyKeys, AnObjectOfManyKeysIsReadWhole) {
  std::string text = "{";
  for (int i = 0; i < 50000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  const Json parsed = parseJsonManyKeys(text);
  ASSERT_EQ(parsed.size(), 50000u);
  EXPECT_EQ(parsed.at("k49999"), 49999);
}

}  // namespace
}  // namespace voma
