/*
 * Checks the text form of the messages exchanged with the viewer page, from encoding and decoding
 * to the script that carries one message and the reading of payload members. No page or event loop
 * takes part: values go in and results are compared. Decoding is compared as an optional, which
 * keeps a dropped message distinct from one turned into a bad_message error.
 */
#include "state/viewer/bridge_message.h"

#include <gtest/gtest.h>

#include "domain/common/base64.h"

namespace voma {
namespace {

using nlohmann::json;

TEST(BridgeMessageTest, EncodesTypeBeforePayload) {
  // The comparison is of exact text, so member order counts: type leads, although a sorted json
  // object would put payload first. Without a payload, an empty object is written, not null.
  EXPECT_EQ((BridgeMessage{"goto", json{{"index", 3}}}.encode()), R"({"type":"goto","payload":{"index":3}})");
  EXPECT_EQ(BridgeMessage{"bytesEnd"}.encode(), R"({"type":"bytesEnd","payload":{}})");
}

TEST(BridgeMessageTest, DecodesPageMessages) {
  struct Row {
    const char* text;
    std::optional<BridgeMessage> message;
  };
  const Row rows[] = {
      {R"({"type":"located"})", BridgeMessage{"located"}},
      {R"({"type":"located","payload":null})", BridgeMessage{"located"}},
      {R"({"payload":{"hits":2},"type":"searchResult"})", BridgeMessage{"searchResult", json{{"hits", 2}}}},
      // A value that is not an object is the page failing to speak the protocol.
      {"42", BridgeMessage{"error", json{{"code", "bad_message"}}}},
      {R"("text")", BridgeMessage{"error", json{{"code", "bad_message"}}}},
      // What cannot be read at all is dropped.
      {"{not json", std::nullopt},
      {"", std::nullopt},
      {R"({"payload":{}})", std::nullopt},
      {R"({"type":7})", std::nullopt},
      {R"({"type":"rendered","payload":[1]})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(BridgeMessage::decode(row.text), row.message);
  }
}

TEST(BridgeMessageTest, BytesTravelInChunksOfAQuarterMebibyte) {
  struct Row {
    std::size_t total;
    std::vector<std::size_t> chunks;
  };
  // 600000 is 2 * 262144 + 75712. One byte over a full chunk makes a second chunk of 1, and no
  // bytes make no chunk, just the begin and end messages.
  const Row rows[] = {
      {600000, {262144, 262144, 75712}},
      {262144, {262144}},
      {262145, {262144, 1}},
      {1, {1}},
      {0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    std::string bytes(row.total, '\0');
    // i * 7 alone repeats every 256 bytes, so full chunks would be identical and a swapped pair
    // would pass. The i / 251 term makes them differ.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::vector<BridgeMessage> messages = bytePushMessages(bytes);
    ASSERT_EQ(messages.size(), row.chunks.size() + 2);
    EXPECT_EQ(messages.front(), (BridgeMessage{"bytesBegin", json{{"total", row.total}}}));
    EXPECT_EQ(messages.back(), BridgeMessage{"bytesEnd"});
    std::string joined;
    for (std::size_t i = 0; i < row.chunks.size(); ++i) {
      const BridgeMessage& chunk = messages[i + 1];
      EXPECT_EQ(chunk.type, "bytesChunk");
      const auto data = base64Decode(chunk.payload.at("data").get<std::string>());
      ASSERT_TRUE(data);
      EXPECT_EQ(data->size(), row.chunks[i]);
      joined += *data;
    }
    EXPECT_EQ(joined, bytes);
  }
}

TEST(BridgeMessageTest, ScriptCarriesTheMessageTextIntact) {
  const std::string prefix = "window.__vomaViewerReceive(";
  const std::string suffix = ");";
  for (const std::string query : {"say \"hi\"", "back\\slash", "two\nlines\r\n", "</script><script>alert(1)", "\u2028\u4e2d'"}) {
    SCOPED_TRACE(query);
    const BridgeMessage message{"search", json{{"query", query}}};
    const std::string script = pageReceiveScript(message);
    ASSERT_EQ(script.substr(0, prefix.size()), prefix);
    ASSERT_EQ(script.substr(script.size() - suffix.size()), suffix);
    // What remains is parsed twice: first as a string literal, then, by decode, as the message
    // inside it.
    const std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - suffix.size());
    // One text argument: the message's own wire text.
    const json argument = json::parse(literal);
    ASSERT_TRUE(argument.is_string());
    EXPECT_EQ(argument.get<std::string>(), message.encode());
    EXPECT_EQ(BridgeMessage::decode(argument.get<std::string>()), message);
    EXPECT_EQ(script.find('\n'), std::string::npos);
  }
}

TEST(BridgeMessageTest, ReadsPayloadMembers) {
  // A missing member and one of the wrong type both read as 0; the text "4" is not converted.
  EXPECT_EQ(integerMember(json::object(), "index"), 0);
  EXPECT_EQ(integerMember(json{{"index", "4"}}, "index"), 0);
  EXPECT_EQ(integerMember(json{{"hits", 12}}, "hits"), 12);

  // Outline entries that are not strings are skipped, and the rest keep their order.
  const RenderedReport full = renderedReport(json::parse(R"({"units":3,"outline":["One",2,null,"Two"],"truncated":true})"));
  EXPECT_EQ(full.units, 3);
  EXPECT_EQ(full.outline, (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(full.truncated, true);
  const RenderedReport bare = renderedReport(json::object());
  EXPECT_FALSE(bare.units);
  EXPECT_TRUE(bare.outline.empty());
  EXPECT_FALSE(bare.truncated);

  EXPECT_EQ(pageErrorDetail(json{{"code", "bad_zip"}, {"detail", "no main part"}}), "bad_zip: no main part");
  // Members that are not strings appear as their JSON text, so 5 gives "5" and a missing one
  // "null".
  EXPECT_EQ(pageErrorDetail(json{{"code", 5}}), "5: null");
  EXPECT_EQ(pageErrorDetail(json::object()), "null: null");
}

}  // namespace
}  // namespace voma
