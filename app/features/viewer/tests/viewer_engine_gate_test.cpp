// When the program refuses its web engine: the engine's own switches that turn
// its sandbox off count, wherever they are given.
#include "features/viewer/viewer_engine_gate.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace voma {
namespace {

struct EnvironmentRow {
  const char* name;
  const char* disableSandbox;  // nullptr: unset
  const char* chromiumFlags;
  QStringList arguments;
  bool switchedOff;
};

TEST(ViewerEngineGateTest, SandboxSwitchedOffByTheEnvironmentOrCommandLine) {
  const EnvironmentRow rows[] = {
      {"nothing set", nullptr, nullptr, {}, false},
      {"disable variable", "1", nullptr, {}, true},
      {"disable variable zero", "0", nullptr, {}, false},
      {"among the engine's flags", nullptr, "--disable-gpu --no-sandbox", {}, true},
      {"a flag that only looks alike", nullptr, "--no-sandbox-x", {}, false},
      {"on the command line", nullptr, nullptr, {QStringLiteral("--no-sandbox")}, true},
  };
  for (const EnvironmentRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.disableSandbox) setenv("QTWEBENGINE_DISABLE_SANDBOX", row.disableSandbox, 1);
    else unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (row.chromiumFlags) setenv("QTWEBENGINE_CHROMIUM_FLAGS", row.chromiumFlags, 1);
    else unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const ViewerEngineFacts facts = viewerEngineFacts(row.arguments);
    EXPECT_EQ(facts.sandboxSwitchedOff, row.switchedOff);
    // As root the engine is refused whatever the switches say: it would run without its sandbox.
    if (facts.root) EXPECT_EQ(viewerEngineRefusal(facts), ViewerEngineRefusal::rootAccount);
    else if (row.switchedOff) EXPECT_EQ(viewerEngineRefusal(facts), ViewerEngineRefusal::noSandbox);
  }
  unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

}  // namespace
}  // namespace voma
