/*
 * Checks how the AI settings are read from stored JSON, changed and written back, and how a
 * service's endpoint is judged and turned into a root address. Decoding tolerates damaged text by
 * falling back to defaults, while the change methods return new settings and keep the active
 * service among the ready ones. The tests lean on that: one settings value is the start of several
 * independent changes.
 */
#include "domain/ai/ai_settings.h"

#include <gtest/gtest.h>

#include "domain/ai/ai_key_store.h"
#include "domain/common/json.h"

namespace voma {
namespace {

TEST(AiSettings, BadTextGivesTheDefaults) {
  // Valid JSON of the wrong type counts as bad too: 1 does not enable the service and "yes" does
  // not make a vendor ready.
  for (const std::optional<std::string>& text :
       {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"[1]"},
        std::optional<std::string>{"{\"enabled\": tr"}, std::optional<std::string>{"{\"enabled\": 1}"},
        std::optional<std::string>{"{\"vendors\": {\"gpt\": {\"ready\": \"yes\"}}}"}}) {
    EXPECT_EQ(AiSettings::decode(text), AiSettings::defaults()) << text.value_or("(none)");
  }
}

TEST(AiSettings, DecodesActiveOnlyWhenReady) {
  const std::string stored =
      R"({"enabled":true,"active":"gpt","vendors":{"gpt":{"model":"gpt-5.6","ready":true},"qwen":{"model":"qwen3-vl-plus"}}})";
  const AiSettings settings = AiSettings::decode(stored);
  EXPECT_TRUE(settings.enabled);
  EXPECT_EQ(settings.active, AiVendor::gpt);
  // The stored text has no endpoint for gpt, and a missing field reads as its default, here the
  // empty text.
  EXPECT_EQ(settings.prefsFor(AiVendor::gpt), (AiVendorPrefs{"gpt-5.6", "", true}));
  EXPECT_EQ(settings.prefsFor(AiVendor::qwen).model, "qwen3-vl-plus");
  EXPECT_EQ(settings.prefsFor(AiVendor::gemini), AiVendorPrefs::defaults(AiVendor::gemini));

  std::string notReady = stored;
  // The 12 is the length of "ready":true with its quotes, and only gpt has that field. The text
  // still names gpt as active, but with no service ready the choice is dropped on reading.
  notReady.replace(notReady.find("\"ready\":true"), 12, "\"ready\":false");
  EXPECT_EQ(AiSettings::decode(notReady).active, std::nullopt);
  // A stored model is not taken on trust: gpt-4 gives way to the vendor's default, while gpt-5.6
  // above was kept.
  EXPECT_EQ(AiSettings::decode(R"({"vendors":{"gpt":{"model":"gpt-4"}}})").prefsFor(AiVendor::gpt).model, "gpt-5-mini");
}

TEST(AiSettings, AccountsKeepNonEmptyTexts) {
  const AiSettings settings = AiSettings::decode(R"({"accounts":{"a":"x","b":"","c":null,"d":5}})");
  // Empty and null accounts are dropped, and the number 5 is kept as the text "5".
  EXPECT_EQ(settings.defaultAccounts, (std::map<std::string, std::string>{{"a", "x"}, {"d", "5"}}));
}

TEST(AiSettings, EncodesDefaultsInOrder) {
  // The text is compared byte for byte, so the order of the fields and vendors counts, and having
  // no active service is written as null instead of being left out.
  EXPECT_EQ(AiSettings::defaults().encode(),
            R"({"enabled":false,"active":null,"miss":"blank","accounts":{},"vendors":{)"
            R"("qwen":{"model":"qwen3.6-plus","endpoint":"","ready":false},)"
            R"("gemini":{"model":"gemini-3-flash","endpoint":"","ready":false},)"
            R"("gpt":{"model":"gpt-5-mini","endpoint":"","ready":false}}})");
  // Decoding drops an active service that is not ready, so the round trip holds only if the ready
  // flag and the active choice are both written.
  const AiSettings round = AiSettings::defaults().markReady(AiVendor::gemini, true).withEnabled(true);
  EXPECT_EQ(AiSettings::decode(round.encode()), round);
}

TEST(AiSettings, ActiveHandsOverToTheNextReadyService) {
  // gpt is marked first and stays active although gemini comes before it in the encoded order. The
  // lines below each start again from this value, not from one another's result.
  const AiSettings two = AiSettings::defaults().markReady(AiVendor::gpt, true).markReady(AiVendor::gemini, true);
  EXPECT_EQ(two.active, AiVendor::gpt);  // the first one ready stays active
  EXPECT_EQ(two.markReady(AiVendor::gpt, false).active, AiVendor::gemini);
  EXPECT_EQ(two.markReady(AiVendor::gemini, false).active, AiVendor::gpt);
  // With no other service ready there is nobody to hand over to, so none is active.
  EXPECT_EQ(AiSettings::defaults().markReady(AiVendor::gpt, true).markReady(AiVendor::gpt, false).active, std::nullopt);
  EXPECT_EQ(two.clearVendor(AiVendor::gemini).active, AiVendor::gpt);
  EXPECT_EQ(two.clearVendor(AiVendor::gpt).active, AiVendor::gemini);
  EXPECT_EQ(two.clearVendor(AiVendor::gpt).prefsFor(AiVendor::gpt), AiVendorPrefs::defaults(AiVendor::gpt));
}


// Blanks around the endpoint go first, then a single closing slash: v1/ becomes v1, but v1// keeps
// one slash. An endpoint of blanks alone counts as unset and gives the vendor's public base.
TEST(AiSettings, RootIsTheTrimmedEndpointOrThePublicBase) {
  const struct {
    const char* endpoint;
    AiVendor vendor;
    const char* root;
  } rows[] = {
      {"  https://proxy.example/v1/ \t", AiVendor::gpt, "https://proxy.example/v1"},
      {"https://proxy.example/v1//", AiVendor::gpt, "https://proxy.example/v1/"},
      {"   ", AiVendor::gemini, "https://generativelanguage.googleapis.com/v1beta"},
      {"", AiVendor::qwen, "https://dashscope.aliyuncs.com/compatible-mode/v1"},
      {"", AiVendor::gpt, "https://api.openai.com/v1"},
  };
  for (const auto& row : rows) {
    AiVendorPrefs prefs = AiVendorPrefs::defaults(row.vendor);
    prefs.endpoint = row.endpoint;
    EXPECT_EQ(prefs.rootFor(row.vendor), row.root) << row.endpoint;
  }
}

TEST(AiSettings, AnEndpointInTheClearMustStayOnThisComputer) {
  const struct {
    const char* endpoint;
    std::optional<AiEndpointProblem> problem;
  } rows[] = {
      {"", std::nullopt},
      {"https://proxy.example/v1", std::nullopt},
      {" HTTPS://Proxy.Example ", std::nullopt},
      {"http://localhost:11434/v1", std::nullopt},
      {"http://127.0.0.2:8080", std::nullopt},
      {"http://[::1]:8080/v1", std::nullopt},
      {"http://proxy.example/v1", AiEndpointProblem::notHttps},
      {"http://192.168.1.5:8080", AiEndpointProblem::notHttps},
      {"http://localhost.example.com", AiEndpointProblem::notHttps},
      {"ftp://proxy.example", AiEndpointProblem::malformed},
      {"proxy.example/v1", AiEndpointProblem::malformed},
      {"https://", AiEndpointProblem::malformed},
  };
  for (const auto& row : rows) EXPECT_EQ(aiEndpointProblem(row.endpoint), row.problem) << row.endpoint;
}

TEST(AiSettings, TheKeyEntryIsNamedForTheService) {
  // Spelled out in full because a key filed under this name would not be found under a changed
  // one.
  EXPECT_EQ(aiKeyEntry(AiVendor::gemini), "voma_ai_key_gemini");
}

}  // namespace
}  // namespace voma
