// Rates refresh by themselves when the window has been drawn and when it comes
// back: the lock gate's call starts the fetch without waiting for it.
#include "features/shell/window_life_watch.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

using FxRefreshTest = BookPageFixture;

TEST_F(FxRefreshTest, TheGatesCallFetchesDueRatesWithoutWaitingForThem) {
  runToEnd(writeFxApiKey(*secrets, QStringLiteral("good-key")));
  fx().useProvider = true;
  WindowLifeWatch::stateCalls().maybeRefreshFx();
  EXPECT_TRUE(s().setup().fxStatus.empty()) << "the call returns before the fetch ends";
  ASSERT_TRUE(settleUntil([&] { return s().setup().fxStatus == "ok"; }, 2000));
  EXPECT_EQ(keysSeen, std::vector<std::string>{"good-key"});
  EXPECT_EQ(fx().autoPerUsd.at("EUR"), 0.9);

  // Paused rates are not fetched.
  fx().useProvider = false;
  WindowLifeWatch::stateCalls().maybeRefreshFx();
  settle(100);
  EXPECT_EQ(keysSeen.size(), 1u);
}

}  // namespace
}  // namespace voma::tests
