#include <gtest/gtest.h>

#include "domain/sync/sync_round_work_io.h"
#include "domain/sync/tests/pull_rig.h"

namespace voma {
namespace {

using test::PullRig;

// A round's sets as a large push leaves them: thousands of keys, in the order
// the sets keep.
void grow(SyncRoundWork& work, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string key = "tx:t" + std::to_string(i) + ":acc-1";
    work.pushed.insert(key);
    work.synced[key] = "digest-" + std::to_string(i);
  }
}

// The saved text and the round's own state agree after a save into the state,
// and a later save of the state alone keeps what the server took.
TEST(SyncRoundSave, ProgressPutIntoTheStateIsTheProgressStored) {
  PullRig rig;
  auto work = rig.work();
  work->state["applied"] = 7;
  grow(*work, 3000);
  const std::set<std::string> pushed = work->pushed;
  const std::map<std::string, std::string> synced = work->synced;

  test::runSync(saveRoundProgress(*work, true));
  EXPECT_TRUE(work->pushed == pushed);
  EXPECT_TRUE(work->synced == synced);
  EXPECT_TRUE(work->state.at("pushed") == Json(pushed));
  EXPECT_TRUE(work->state.at("synced") == Json(synced));
  EXPECT_EQ(work->state.at("applied"), 7);
  const Json saved = rig.state();
  EXPECT_TRUE(saved.at("pushed") == Json(pushed));
  EXPECT_TRUE(saved.at("synced") == Json(synced));

  work->state["applied"] = 8;
  test::runSync(saveRoundState(*work));
  const Json resaved = rig.state();
  EXPECT_TRUE(resaved.at("pushed") == Json(pushed));
  EXPECT_TRUE(resaved.at("synced") == Json(synced));
  EXPECT_EQ(resaved.at("applied"), 8);
}

// A push's save writes the text alone: the state's own lists stay as they were
// until the phase's last save.
TEST(SyncRoundSave, APushBatchSaveWritesTheTextAndLeavesTheStateAlone) {
  PullRig rig;
  auto work = rig.work();
  grow(*work, 10);
  test::runSync(saveGrownPushProgress(*work));
  EXPECT_FALSE(work->state.contains("pushed"));
  const Json stored = rig.state();
  EXPECT_TRUE(stored.at("pushed") == Json(work->pushed));
  EXPECT_TRUE(stored.at("synced") == Json(work->synced));
}

}  // namespace
}  // namespace voma
