// The lock gate's lifecycle calls, in order, and the away flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/shell/lock_lifecycle.h"

namespace voma {
namespace {

// Each test drives a real LockLifecycle through a run of states and compares one flat log of what
// its four hooks did. Every hook is a closure over the recorder, so the log proves the order
// across hooks as well as each call; the recorder must outlive the gate and stay where it is.
struct Recorder {
  std::vector<std::string> calls;
  LockGateCalls hooks() {
    auto note = [this](std::string what) { return [this, what] { calls.push_back(what); }; };
    auto life = [this](Lifecycle now) {
      // Indexed by the enumerator's value, so the order must match that of Lifecycle.
      static const char* names[] = {"resumed", "inactive", "paused", "hidden", "detached"};
      calls.push_back(names[static_cast<int>(now)]);
    };
    return {note("wake"), life, note("release"), note("fx")};
  }
};

TEST(LockLifecycle, FocusLossOnlyReachesTheState) {
  Recorder r;
  LockLifecycle gate(r.hooks());
  gate.change(Lifecycle::inactive);
  EXPECT_FALSE(gate.away());
  gate.change(Lifecycle::resumed);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"inactive", "wake", "resumed"}));
}

TEST(LockLifecycle, ReturnAfterAbsenceReleasesFilesAndRefreshesRatesOnce) {
  for (Lifecycle away : {Lifecycle::paused, Lifecycle::hidden, Lifecycle::detached}) {
    Recorder r;
    LockLifecycle gate(r.hooks());
    gate.change(Lifecycle::inactive);
    gate.change(away);
    EXPECT_TRUE(gate.away());
    gate.change(Lifecycle::resumed);
    // The away flag is already cleared here, so this adds only "wake" and "resumed".
    gate.change(Lifecycle::resumed);
    EXPECT_FALSE(gate.away());
    const std::string awayName = r.calls.at(1);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"inactive", awayName, "wake", "resumed", "release", "fx", "wake",
                                                 "resumed"}));
  }
}

}  // namespace
}  // namespace voma
