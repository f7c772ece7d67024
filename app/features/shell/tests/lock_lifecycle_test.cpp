// The lock gate's lifecycle calls, in order, and the away flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/shell/lock_lifecycle.h"

namespace voma {
namespace {

struct Recorder {
  std::vector<std::string> calls;
  LockGateCalls hooks() {
    auto note = [this](std::string what) { return [this, what] { calls.push_back(what); }; };
    return {note("wake"), [this](bool fg) { calls.push_back(fg ? "fg" : "bg"); }, note("arm"), note("disarm"),
            note("release"), note("fx")};
  }
};

TEST(LockLifecycle, FocusLossOnlyArmsAndDisarms) {
  Recorder r;
  LockLifecycle gate(r.hooks());
  gate.change(Lifecycle::inactive);
  gate.change(Lifecycle::resumed);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"arm", "wake", "fg", "disarm"}));
}

TEST(LockLifecycle, ReturnAfterAbsenceReleasesFilesAndRefreshesRatesOnce) {
  for (Lifecycle away : {Lifecycle::paused, Lifecycle::hidden, Lifecycle::detached}) {
    Recorder r;
    LockLifecycle gate(r.hooks());
    gate.change(Lifecycle::inactive);
    gate.change(away);
    EXPECT_TRUE(gate.away());
    gate.change(Lifecycle::resumed);
    gate.change(Lifecycle::resumed);
    EXPECT_FALSE(gate.away());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"arm", "bg", "arm", "wake", "fg", "disarm", "release", "fx", "wake",
                                                 "fg", "disarm"}));
  }
}

}  // namespace
}  // namespace voma
