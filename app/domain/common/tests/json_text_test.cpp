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
    EXPECT_EQ(compactJsonText(value), value.dump()) << text;
  }
}

TEST(JsonText, RefusesBrokenUtf8AsDumpDoes) {
  const Json value = Json{{"k", std::string("\xff")}};
  EXPECT_THROW(compactJsonText(value), nlohmann::json::type_error);
}

}  // namespace
}  // namespace voma
