// The simdjson reading gives the tree parser's tree: same keys in the same order,
// same number types, the same verdict on texts that are not JSON.
#include <gtest/gtest.h>

#include <string>

#include "domain/common/json.h"
#include "domain/common/json_parse.h"

namespace voma {
namespace {

// Equal as trees and in every node's type (Json's == takes 1 and 1u and 1.0 as one).
void expectSameTree(const Json& got, const Json& want, const std::string& where) {
  ASSERT_EQ(got.type(), want.type()) << where;
  if (got.is_object()) {
    ASSERT_EQ(got.size(), want.size()) << where;
    auto wanted = want.begin();
    for (auto item = got.begin(); item != got.end(); ++item, ++wanted) {
      ASSERT_EQ(item.key(), wanted.key()) << where;
      expectSameTree(item.value(), wanted.value(), where + "." + item.key());
    }
  } else if (got.is_array()) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t at = 0; at < got.size(); ++at) expectSameTree(got[at], want[at], where + "[" + std::to_string(at) + "]");
  } else {
    ASSERT_EQ(got.dump(), want.dump()) << where;
  }
}

TEST(JsonParse, MakesTheTreeParsersTree) {
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  const std::string texts[] = {
      R"({"kind":"tx_put","tx":{"id":"tx-1","amount":1250,"rate":1.5,"note":null,"tags":["a","b"],"done":true}})",
      R"({"b":1,"a":2,"b":3})",  // a repeated key: its first place, its last value
      R"([0,-0,-1,-0.0,0.5,1e2,1E-2,-9223372036854775808,9223372036854775807,9223372036854775808,18446744073709551615])",
      R"([18446744073709551616,-9223372036854775809,123456789012345678901234567890])",
      R"({"at":"2024-01-05","range":"a-0 b","end":"x-0","book":"book-0ab1"})",
      R"({"z":-0,"id":"book-0ab1"})",
      "-0",
      R"({"esc":"\"\\\/\b\f\n\r\t\u0000\u00e9\ud83d\ude00","utf":"中文"})",
      "\xEF\xBB\xBF{\"bom\":1}",
      " \t\r\n{ \"spaced\" : [ 1 , 2 ] } \n",
      R"("only a string")",
      "42",
      "null",
      deep,
      R"({"ops":[{"seq":1,"bucket_id":"acc-1","ciphertext":"QUJD+/=="}],"has_more":false,"remain":0})",
  };
  for (const std::string& text : texts) {
    const Json want = Json::parse(text, nullptr, false);
    ASSERT_FALSE(want.is_discarded()) << text;
    expectSameTree(parseJsonText(text), want, text.substr(0, 60));
  }
}

TEST(JsonParse, DiscardsWhatTheTreeParserRefuses) {
  const std::string texts[] = {
      "",
      "{",
      R"({"a":1,})",
      R"([01])",
      R"([1e400])",
      R"(["\ud800"])",
      "[\"a\x01\"]",
      "[\"\xff\"]",
      R"({"a":1} x)",
      R"([NaN])",
  };
  for (const std::string& text : texts) {
    EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded()) << text;
    EXPECT_TRUE(parseJsonText(text).is_discarded()) << text;
  }
}

}  // namespace
}  // namespace voma
