// The frame's and the shell's decisions: which overlay the lock gate shows, what
// a shortcut does, the window title, panel sizes and the rail's sequence.
#include <gtest/gtest.h>

#include "features/shell/rail_control.h"
#include "features/shell/shell_rules.h"
#include "features/shell/tests/real_window_fixture.h"

namespace voma {
namespace {

// The decisions are plain functions, so most tests feed them a table of inputs and name the
// failing case in the message. The overlay cases begin with every condition set and remove the
// winner step by step, which proves the order of precedence and not only each result alone. The
// rail tests differ: they drive one RailControl through real timers and report the end of the
// width animation by hand, as no rail is drawn.
TEST(GateOverlay, FirstConditionThatHoldsWins) {
  // One value for each of the eight flags; a flag added to GateInputs keeps its default here until
  // a value is added.
  const GateInputs all{true, true, true, true, true, true, true, true};
  struct Case {
    const char* name;
    GateInputs in;
    GateOverlay want;
  };
  GateInputs noLost = all;
  noLost.appKeyLost = false;
  GateInputs unlocked = noLost;
  unlocked.locked = false;
  GateInputs noRemoval = unlocked;
  noRemoval.removedBookPending = false;
  GateInputs transferOnly;
  transferOnly.pendingBookTransfer = true;
  GateInputs notRevealed;  // a book opening for under 300 ms shows nothing
  GateInputs afterOpening = noRemoval;
  afterOpening.openingRevealed = false;
  // Two flags must be cleared to get past the veil, since a pending transfer shows it even when
  // openingRevealed is false. The resume and error conditions are still set, so this case also
  // proves that completion beats both.
  afterOpening.pendingBookTransfer = false;
  GateInputs resumeAndError;
  resumeAndError.resumeRunning = true;
  resumeAndError.transferRecoveryError = true;
  GateInputs errorOnly;
  errorOnly.transferRecoveryError = true;
  const Case cases[] = {
      {"key lost beats everything", all, GateOverlay::recovery},
      {"locked beats removal and veils", noLost, GateOverlay::unlock},
      {"removal pending keeps the dialog uncovered", unlocked, GateOverlay::removalPending},
      {"opening veil", noRemoval, GateOverlay::opening},
      {"an unfinished transfer shows the veil", transferOnly, GateOverlay::opening},
      {"nothing before the reveal delay", notRevealed, GateOverlay::none},
      {"completion before resume", afterOpening, GateOverlay::completion},
      {"resume before error", resumeAndError, GateOverlay::resume},
      {"error", errorOnly, GateOverlay::transferError},
  };
  for (const auto& c : cases) EXPECT_EQ(gateOverlay(c.in), c.want) << c.name;
}

TEST(GateOverlay, OnlyTheUnlockAndRecoveryPagesShutThePagesOff) {
  EXPECT_FALSE(pagesTakeInput(GateOverlay::recovery));
  EXPECT_FALSE(pagesTakeInput(GateOverlay::unlock));
  EXPECT_TRUE(pagesTakeInput(GateOverlay::opening));
  EXPECT_TRUE(pagesTakeInput(GateOverlay::none));
  // The same rule asked by the overlay's name as text; removalPending leaves the pages open to
  // input.
  EXPECT_FALSE(ShellRules::inputOpen("unlock"));
  EXPECT_TRUE(ShellRules::inputOpen("removalPending"));
}

TEST(Shortcuts, ControlOrMetaWithNOrADigitOneToFour) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int want;
  };
  // A digit gives its position from zero, so Key_3 gives 2, and Key_0 and Key_5 lie just outside
  // the range. The modifiers must be exactly Control or exactly Meta: Shift, Alt, the keypad flag
  // or both keys together make it no shortcut.
  const Case cases[] = {
      {Qt::Key_N, Qt::ControlModifier, kShortcutCompose},
      {Qt::Key_N, Qt::MetaModifier, kShortcutCompose},
      {Qt::Key_1, Qt::ControlModifier, 0},
      {Qt::Key_3, Qt::ControlModifier, 2},
      {Qt::Key_4, Qt::MetaModifier, 3},
      {Qt::Key_5, Qt::ControlModifier, kShortcutNone},
      {Qt::Key_0, Qt::ControlModifier, kShortcutNone},
      {Qt::Key_3, Qt::NoModifier, kShortcutNone},
      {Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, kShortcutNone},
      {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier, kShortcutNone},
      {Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, kShortcutNone},
      {Qt::Key_N, Qt::ControlModifier | Qt::MetaModifier, kShortcutNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcutAction(c.key, c.mods), c.want) << c.key << " " << c.mods.toInt();
  }
}

TEST(FrameTitle, ChineseSaysVomaAndTheBookFollowsWhenThereIsOne) {
  // The flag decides whether the book is named: "Home" is passed here but left out of the title.
  EXPECT_EQ(frameTitle("zh", false, "Home"), "Voma");
  EXPECT_EQ(frameTitle("zh_CN", true, "家"), "Voma · 家");
  EXPECT_EQ(frameTitle("en", true, "Home"), "VOMA · Home");
  EXPECT_EQ(frameTitle("ru", false, ""), "VOMA");
}

TEST(Panels, WidthDecidesPanelOrPageAndHeightIsClamped) {
  EXPECT_TRUE(opensAsPanel(840, false));
  EXPECT_FALSE(opensAsPanel(839, false));
  EXPECT_FALSE(opensAsPanel(1400, true)) << "inside a panel a page opens in the same panel";
  // 48 is taken off the height, and the result is held between 0 and 900: 700 gives 652, 1200
  // would give 1152 and is capped, and 30 would give -18 and becomes 0.
  EXPECT_EQ(panelContentHeight(700), 652);
  EXPECT_EQ(panelContentHeight(1200), 900);
  EXPECT_EQ(panelContentHeight(30), 0);
}

// The rail's timers run in the test program's GUI application.
class Rail : public tests::RealWindowFixture<> {
 protected:
  RailControl rail;
};

TEST_F(Rail, ClosingDropsLabelsAtOnceAndShrinksLater) {
  // A new rail is open with its labels shown, so the first toggle closes it.
  rail.toggle();
  EXPECT_FALSE(rail.labelsShown());
  EXPECT_TRUE(rail.widthOpen());
  // The extra 80 ms leave room for a timer that fires late.
  settle(RailControl::kShrinkDelayMs + 80);
  EXPECT_FALSE(rail.widthOpen());
}

TEST_F(Rail, OpeningGrowsFirstAndShowsLabelsWhenTheGrowthEnds) {
  rail.toggle();
  settle(RailControl::kShrinkDelayMs + 80);
  // Ends the shrinking, so that the next end reported belongs to the growth.
  rail.widthAnimationEnded();
  ASSERT_FALSE(rail.widthOpen());

  rail.toggle();
  EXPECT_TRUE(rail.widthOpen());
  EXPECT_FALSE(rail.labelsShown());
  rail.widthAnimationEnded();
  EXPECT_TRUE(rail.labelsShown());
}

TEST_F(Rail, ADoubleToggleWithinTheWaitLeavesItOpenWithLabels) {
  rail.toggle();
  // Must stay shorter than kShrinkDelayMs, or the rail would already have shrunk before the second
  // toggle.
  settle(50);
  rail.toggle();
  // Waits past the first toggle's delay to show that its pending shrink no longer takes effect.
  settle(RailControl::kShrinkDelayMs + 80);
  EXPECT_TRUE(rail.wantedOpen());
  EXPECT_TRUE(rail.widthOpen());
  // The width never changed, so no animation end is reported, and the labels must return without
  // one.
  EXPECT_TRUE(rail.labelsShown());
}

}  // namespace
}  // namespace voma
