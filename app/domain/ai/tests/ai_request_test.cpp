/*
 * Checks the text work around a request to an AI service: the one-line error built from a status
 * and a reply body, the removal of keys from a text, and the reading of the answer out of a parsed
 * reply. Each test hands literals straight to one function, so nothing is sent and the tests share
 * no state.
 */
#include "domain/ai/ai_request.h"

#include <gtest/gtest.h>

#include "domain/common/json.h"

namespace voma {
namespace {

TEST(AiRequest, TheErrorLineCollapsesAndCutsByCharacters) {
  EXPECT_EQ(aiErrorLine(401, ""), "HTTP 401");
  EXPECT_EQ(aiErrorLine(502, " \n\t "), "HTTP 502");
  EXPECT_EQ(aiErrorLine(400, "  bad\n\n  request \t"), "HTTP 400 bad request");
  // Each character takes three bytes in UTF-8, so a cut at 180 bytes would keep only 60 of them.
  // The 180 kept here show that characters are counted, and that the "HTTP 500 " in front is not.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "错";
  std::string cut;
  for (int i = 0; i < 180; ++i) cut += "错";
  EXPECT_EQ(aiErrorLine(500, wide), "HTTP 500 " + cut);
}

TEST(AiRequest, ScrubbingRemovesEveryKey) {
  EXPECT_EQ(aiScrubbed("a KEY b KEY", {"KEY"}), "a  b ");
  EXPECT_EQ(aiScrubbed("KKEYEY", {"KEY"}), "");  // a removal that joins a new key
  EXPECT_EQ(aiScrubbed("x k1 k2", {"k1", "", "k2"}), "x  ");
}

TEST(AiRequest, AnswersAreReadPerShape) {
  const struct {
    AiRequestShape shape;
    const char* reply;
    std::optional<std::string> answer;
  } rows[] = {
      {AiRequestShape::chat, R"({"choices":[{"message":{"content":"x"}}]})", "x"},
      {AiRequestShape::chat, R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
      {AiRequestShape::chat, R"({"choices":[5]})", std::nullopt},
      {AiRequestShape::responses, R"({"output":[{"content":[{"text":"a"},{"text":5},7]},3,{"content":[{"text":"b"}]}]})",
       "ab"},
      {AiRequestShape::responses, R"({"output":[],"output_text":"t"})", "t"},
      {AiRequestShape::responses, R"({"output_text":""})", std::nullopt},
      {AiRequestShape::gemini, R"({"candidates":[{"content":{"parts":[{"text":"a"},{"text":""},{"text":"b"}]}}]})", "ab"},
      {AiRequestShape::gemini, R"({"candidates":[{"content":{"parts":{}}}]})", std::nullopt},
  };
  // Items of the wrong type are passed over rather than failing the reply: "a", 5, 7, 3 and "b"
  // still join to "ab".
  for (const auto& row : rows) EXPECT_EQ(aiAnswerOf(row.shape, Json::parse(row.reply)), row.answer) << row.reply;
}

}  // namespace
}  // namespace voma
