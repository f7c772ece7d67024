// A book's exchange rates: manual rates with their records, the provider switch,
// one fetch at a time, the status and retry kept in the preferences.
#include <QCoro/QCoroTimer>

#include "domain/money/fx_client.h"
#include "state/setup/book_setup.h"
#include "state/tests/book_config_fixture.h"

namespace voma::tests {
namespace {

using namespace std::chrono_literals;

// The clock is pinned here at the start of each test, and the times in replies and expectations
// are offsets from it.
constexpr std::int64_t kTen = 1'800'000'000;  // a morning, unix seconds

// Runs the rate logic against a stub provider and a pinned clock. The stub notes each key it is
// called with, so keysSeen.size() is the number of requests, and it answers with whatever reply
// holds at that time. Tests steer through reply and later(), then read the book's table, the
// status fields of the set-up and the preferences, which have to agree.
class FxTest : public BookConfigFixture {
 protected:
  void SetUp() override {
    BookConfigFixture::SetUp();
    Clock::pin(TimePoint{std::chrono::seconds{kTen}});
    s().setup().setFxFetcher([this](QString key) -> QCoro::Task<FxFetchOutcome> {
      keysSeen.push_back(key.toStdString());
      // The pause keeps a request open for a moment, so a second refresh can arrive while the
      // first is still running.
      co_await QCoro::sleepFor(5ms);
      FxFetchOutcome answer = reply;  // a copy: the reply is given again on the next request
      co_return answer;
    });
  }
  void TearDown() override {
    Clock::pin(std::nullopt);
    BookConfigFixture::TearDown();
  }

  void storeKey(const char* key) { runToEnd(writeFxApiKey(*secrets, QString::fromUtf8(key))); }
  // Returns a copy of the rates as they are now, so call it again after a change.
  BookFx table() { return access().fx()["b1"]; }
  bool refresh() {
    bool fetched = false;
    runToEnd([&]() -> QCoro::Task<> { fetched = co_await s().setup().refreshFx(); }());
    return fetched;
  }
  void later(std::chrono::seconds by) { Clock::pin(Clock::now() + by); }

  FxFetchOutcome reply = FxFetch{{{"USD", 1.0}, {"CNY", 7.1}, {"EUR", 0.9}}, kTen + 3600, kTen - 60};
  std::vector<std::string> keysSeen;
};

// Rates are stored as units per US dollar, while the user types the price in the base currency,
// CNY. 7 CNY for a dollar is thus stored as 6.7146 / 7.0, about 0.959, and the quote divides back
// to 7. The code is accepted in lower case. The repeated rate, the base currency and the negative
// rate leave no record and no sync call.
TEST_F(FxTest, ManualRatesAgainstTheBaseCurrency) {
  BookFx fx;
  fx.autoPerUsd = {{"USD", 1.0}, {"CNY", 6.7146}};
  access().fx()["b1"] = fx;
  s().setup().setManualFx("usd", 7.0);
  EXPECT_DOUBLE_EQ(table().manualPerUsd.at("USD"), 6.7146 / 7.0);
  EXPECT_NEAR(*fxQuote("USD", "CNY", table()), 7.0, 1e-12);
  s().setup().setManualFx("USD", 7.0);
  s().setup().setManualFx("CNY", 2.0);  // the base currency itself
  s().setup().setManualFx("EUR", -1);
  ASSERT_EQ(history().size(), 1u) << "the same rate twice makes one record";
  EXPECT_EQ(history()[0].text, "fx:USD");
  EXPECT_EQ(history()[0].action, "edit");
  EXPECT_EQ(history()[0].scope, "book");
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 acl", "push b1"}));
}

TEST_F(FxTest, ClearingARate) {
  s().setup().clearManualFx("EUR");
  EXPECT_TRUE(history().empty()) << "nothing to clear";
  s().setup().setManualFx("EUR", 7.8);
  // The clock stands still between setting and clearing, yet the clearing must carry a later time,
  // so the stamp has to rise above the one before it and not just copy the clock.
  const std::int64_t setAt = table().manualAt.at("EUR");
  s().setup().clearManualFx("eur");
  EXPECT_FALSE(table().manualPerUsd.contains("EUR"));
  EXPECT_GT(table().manualAt.at("EUR"), setAt) << "the clearing carries its own time";
  EXPECT_EQ(history().back().text, "fx:EUR:off");
  const auto stored = BookFx::fromJson(s().configOf("b1")->fx.toJson());
  EXPECT_EQ(stored.manualAt.at("EUR"), table().manualAt.at("EUR")) << "the written configuration has it too";
}

// Leftovers of an earlier success are planted first, to show that a missing key clears the status
// and the preferences. The switch ends up off but with its own time, and the fetcher is not
// called.
TEST_F(FxTest, NoKeyTurnsTheProviderOffAgain) {
  setPref("fx_provider_status", "ok");
  setPref("fx_provider_updated", 123);
  setPref("fx_provider_error", "{}");
  s().setup().fxStatus = "ok";
  bool fetched = true;
  runToEnd([&]() -> QCoro::Task<> { fetched = co_await s().setup().useFxProvider(); }());
  EXPECT_FALSE(fetched);
  EXPECT_FALSE(table().useProvider);
  EXPECT_GT(table().providerAt, 0);
  EXPECT_EQ(s().setup().fxStatus, "");
  EXPECT_FALSE(hasPref("fx_provider_status"));
  EXPECT_FALSE(hasPref("fx_provider_updated"));
  EXPECT_FALSE(hasPref("fx_provider_error"));
  EXPECT_TRUE(keysSeen.empty());
}

// Both tasks exist before either is awaited, so the second finds the first request open and shares
// its result. Once that request is done, a further refresh makes a new one.
TEST_F(FxTest, TwoQuickRefreshesMakeOneRequest) {
  storeKey("k123");
  bool first = false;
  bool second = false;
  runToEnd([&]() -> QCoro::Task<> {
    QCoro::Task<bool> a = s().setup().refreshFx();
    QCoro::Task<bool> b = s().setup().refreshFx();
    first = co_await std::move(a);
    second = co_await std::move(b);
  }());
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(keysSeen, std::vector<std::string>{"k123"});
  EXPECT_EQ(table().autoPerUsd.at("CNY"), 7.1);
  EXPECT_EQ(table().updatedUnix, kTen - 60);
  EXPECT_EQ(table().nextUpdateUnix, kTen + 3600);
  EXPECT_EQ(s().setup().fxStatus, "ok");
  EXPECT_EQ(pref("fx_provider_updated").toLongLong(), kTen - 60);
  EXPECT_TRUE(refresh()) << "a later refresh fetches again";
  EXPECT_EQ(keysSeen.size(), 2u);
}

// Switching the provider on makes the first request. A day later its next update, kTen + 3600, has
// passed, so the automatic refresh asks again and fails, which sets the retry to kTen + 172800. An
// hour on, only the manual refresh gets through.
TEST_F(FxTest, AFailureWaitsADayForTheAutomaticRefreshOnly) {
  storeKey("k123");
  runToEnd([&]() -> QCoro::Task<> { co_await s().setup().useFxProvider(); }());
  ASSERT_TRUE(table().useProvider);
  reply = FxFailure{"failed", 500, "server said no"};
  later(24h);  // the provider has new rates
  runToEnd(s().setup().maybeRefreshFx());
  EXPECT_EQ(keysSeen.size(), 2u);
  EXPECT_EQ(s().setup().fxStatus, "error");
  const std::int64_t failedAt = kTen + 24 * 3600;
  EXPECT_EQ(pref("fx_provider_retry").toLongLong(), failedAt + 86400);
  EXPECT_TRUE(table().useProvider) << "a book already on the provider stays on it";

  reply = FxFetch{{{"USD", 1.0}, {"CNY", 7.2}}, failedAt + 7200, failedAt};
  later(1h);
  runToEnd(s().setup().maybeRefreshFx());
  EXPECT_EQ(keysSeen.size(), 2u) << "no automatic request within a day of the failure";
  EXPECT_TRUE(refresh()) << "a manual refresh goes through";
  EXPECT_EQ(keysSeen.size(), 3u);
  EXPECT_FALSE(hasPref("fx_provider_retry"));
  EXPECT_FALSE(hasPref("fx_provider_error"));
  // The time is failedAt + 3600 and the new rates name failedAt + 7200 as their next update, so
  // with the retry gone it is this limit that holds the request back.
  runToEnd(s().setup().maybeRefreshFx());
  EXPECT_EQ(keysSeen.size(), 3u) << "the provider's next update has not come yet";
}

// The stored rates date from kTen and the reply from kTen - 60, so 6.9 stays and 7.1 is dropped.
// The fetch itself worked, so the status still takes the reply's time.
TEST_F(FxTest, OlderRatesStayOutButTheStatusIsOk) {
  storeKey("k123");
  BookFx fx;
  fx.autoPerUsd = {{"USD", 1.0}, {"CNY", 6.9}};
  fx.updatedUnix = kTen;
  access().fx()["b1"] = fx;
  EXPECT_TRUE(refresh());
  EXPECT_EQ(table().autoPerUsd.at("CNY"), 6.9);
  EXPECT_EQ(s().setup().fxStatus, "ok");
  EXPECT_EQ(s().setup().fxUpdatedAt, kTen - 60);
}

TEST_F(FxTest, FailureTextsCarryNoKeyOrAddress) {
  storeKey("SECRETKEY42");
  reply = FxFailure{"failed", 403, "GET https://v6.exchangerate-api.com/v6/SECRETKEY42/latest/USD: forbidden for SECRETKEY42"};
  EXPECT_FALSE(refresh());
  ASSERT_TRUE(s().setup().fxFailure);
  // The text is kept in two places, in memory and in the preferences, and both are checked.
  for (const std::string& text : {s().setup().fxFailure->message, pref("fx_provider_error").toStdString()}) {
    EXPECT_EQ(text.find("SECRETKEY42"), std::string::npos) << text;
    EXPECT_EQ(text.find("exchangerate-api.com"), std::string::npos) << text;
  }
  EXPECT_EQ(s().setup().fxFailure->code, 403);

  // Emptied first, so that a failure found afterwards can only have been read from the
  // preferences.
  s().setup().fxFailure.reset();
  runToEnd(s().setup().loadFxProviderStatus());
  ASSERT_TRUE(s().setup().fxFailure) << "read back from the preferences";
  EXPECT_EQ(s().setup().fxFailure->reason, "failed");
  EXPECT_EQ(s().setup().fxStatus, "error");
  setPref("fx_provider_error", "not json");
  runToEnd(s().setup().loadFxProviderStatus());
  EXPECT_FALSE(s().setup().fxFailure);
}

// A key is stored so that the refusals come from the missing right and not from a missing key.
TEST_F(FxTest, ANonManagerNeitherSetsNorFetches) {
  storeKey("k123");
  becomeNonManager();
  s().setup().setManualFx("USD", 7.0);
  EXPECT_FALSE(refresh());
  runToEnd(s().setup().maybeRefreshFx());
  EXPECT_TRUE(table().manualPerUsd.empty());
  EXPECT_TRUE(keysSeen.empty());
}

}  // namespace
}  // namespace voma::tests
