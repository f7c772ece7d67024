// Entry shortcuts, AI settings with the services' keys, and saved payees.
#include "state/user_choices.h"

#include <QFile>

#include "domain/ai/ai_key_store.h"
#include "domain/common/state_error.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Drives the user's choices through an AppState opened with a book and checks where each change
// ends up: in memory, in the stored preference "ai_ledger", in the secure store or as a row.
// Changes are run to their end before the next line looks at them. The tests on payees and
// shortcuts also call flush(), so that pending writes are stored before loadState() or row() reads
// them back.
class UserChoicesTest : public LedgerFixture {};

TEST_F(UserChoicesTest, AVendorKeyStaysInTheSecureStoreOnly) {
  AppState& s = withBook();
  UserChoices& choices = s.choices();
  runToEnd(choices.markAiVendorReady(AiVendor::qwen, true));
  runToEnd(choices.markAiVendorReady(AiVendor::gpt, true));
  ASSERT_EQ(choices.aiSettings().active, AiVendor::qwen);

  // The blanks and the line break around the key are not stored with it. Saving a key also takes
  // back the ready mark set above, which is why qwen loses its place as the active service.
  runToEnd(choices.saveAiVendorKey(AiVendor::qwen, "  sk-secret-1234 \n"));
  EXPECT_EQ(resultOf(readAiKey(*secrets, AiVendor::qwen)), "sk-secret-1234");
  EXPECT_FALSE(choices.aiSettings().prefsFor(AiVendor::qwen).ready);
  EXPECT_EQ(choices.aiSettings().active, AiVendor::gpt);  // the next ready service takes over
  // Reads the raw file instead of asking the settings, so a key written into any field of it would
  // show.
  QFile file(prefsFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("sk-secret"));
  EXPECT_EQ(AiSettings::decode(pref("ai_ledger").toStdString()), choices.aiSettings());

  runToEnd(choices.clearAiVendor(AiVendor::qwen));
  EXPECT_EQ(resultOf(readAiKey(*secrets, AiVendor::qwen)), std::nullopt);
  EXPECT_EQ(choices.aiSettings().active, AiVendor::gpt);  // not the one cleared
}

TEST_F(UserChoicesTest, OnlyAReadyServiceBecomesActive) {
  AppState& s = withBook();
  // Choosing a service that is not marked ready changes nothing and does not even write the
  // preference.
  runToEnd(s.choices().setAiActive(AiVendor::gemini));
  EXPECT_EQ(s.choices().aiSettings().active, std::nullopt);
  EXPECT_FALSE(hasPref("ai_ledger"));
  runToEnd(s.choices().markAiVendorReady(AiVendor::gemini, true));
  // A changed endpoint withdraws the ready mark, and with gemini the only ready service none is
  // active afterwards. The std::nullopt leaves the model as it was.
  runToEnd(s.choices().setAiVendorPrefs(AiVendor::gemini, std::string("https://proxy.example"), std::nullopt));
  EXPECT_EQ(s.choices().aiSettings().active, std::nullopt);
  EXPECT_EQ(s.choices().aiSettings().prefsFor(AiVendor::gemini).endpoint, "https://proxy.example");
  EXPECT_EQ(s.choices().aiSettings().prefsFor(AiVendor::gemini).model, "gemini-3-flash");
  runToEnd(s.choices().setAiEnabled(true));
  EXPECT_TRUE(loadState().choices().aiSettings().enabled);
}

TEST_F(UserChoicesTest, AnEndpointInTheClearIsRefusedUnlessLocal) {
  AppState& s = withBook();
  runToEnd(s.choices().markAiVendorReady(AiVendor::qwen, true));
  const auto stored = pref("ai_ledger");
  for (const char* endpoint : {"http://proxy.example/v1", "ftp://proxy.example", "not a url"}) {
    EXPECT_THROW(runToEnd(s.choices().setAiVendorPrefs(AiVendor::qwen, std::string(endpoint), std::nullopt)),
                 StateError)
        << endpoint;
  }
  EXPECT_TRUE(s.choices().aiSettings().prefsFor(AiVendor::qwen).ready);  // nothing changed
  EXPECT_EQ(pref("ai_ledger"), stored);
  runToEnd(s.choices().setAiVendorPrefs(AiVendor::qwen, std::string("http://127.0.0.1:8080/v1"), std::nullopt));
  EXPECT_EQ(s.choices().aiSettings().prefsFor(AiVendor::qwen).endpoint, "http://127.0.0.1:8080/v1");
}

TEST_F(UserChoicesTest, PayeesKeepTheirPlaceAndSurviveARestart) {
  AppState& s = withBook();
  ReimbursePayee first;
  first.id = "p1";
  first.name = "Li";
  ReimbursePayee second;
  second.id = "p2";
  second.name = "Wang";
  runToEnd(s.choices().saveReimbursePayee(first));
  runToEnd(s.choices().saveReimbursePayee(second));
  // Saving under the known id "p1" replaces that payee in place: the list stays at two and index 0
  // carries the new name.
  first.name = "Li Lei";
  runToEnd(s.choices().saveReimbursePayee(first));
  ASSERT_EQ(s.reimbursePayees.size(), 2u);
  EXPECT_EQ(s.reimbursePayees[0].name, "Li Lei");
  runToEnd(s.choices().deleteReimbursePayee("p2"));
  flush();
  AppState& again = loadState();
  ASSERT_TRUE(again.choices().reimbursePayee("p1"));
  EXPECT_EQ(again.choices().reimbursePayee("p1")->name, "Li Lei");
  EXPECT_FALSE(again.choices().reimbursePayee("p2"));
}

TEST_F(UserChoicesTest, ShortcutsFollowTheirBook) {
  AppState& s = withBook();
  ComposeShortcut lunch;
  lunch.id = "sc-1";
  lunch.bookId = "b1";
  lunch.name = "Lunch";
  runToEnd(s.choices().addComposeShortcut(lunch));
  // An unknown id is no error and leaves the other shortcuts alone.
  runToEnd(s.choices().removeComposeShortcut("sc-none"));
  ASSERT_EQ(s.choices().shortcutsOf("b1").size(), 1u);
  flush();
  EXPECT_TRUE(row("sc-1", "shortcut"));
  runToEnd(s.choices().removeComposeShortcut("sc-1"));
  flush();
  EXPECT_TRUE(s.choices().shortcutsOf("b1").empty());
  EXPECT_FALSE(row("sc-1", "shortcut"));
}

}  // namespace
}  // namespace voma::tests
