// Theme tokens, their blending while the theme animates, and the layout rules.
#include <gtest/gtest.h>

#include "theme/layout_rules.h"
#include "theme/voma_colors.h"
#include "theme/voma_tokens.h"

namespace voma {
namespace {

// Samples tokens from both sets by position: the sets are filled by order alone, so a swapped pair
// of values would show here.
TEST(VomaTokens, LightAndDarkSetsHoldTheirColours) {
  const VomaTokens light = VomaTokens::light();
  const VomaTokens dark = VomaTokens::dark();
  EXPECT_EQ(light.canvas, 0xFFF7F3EBu);
  EXPECT_EQ(light.accentFill, 0xFFF0E6C8u);
  EXPECT_EQ(dark.ink, 0xFFF3EDE0u);
  EXPECT_EQ(dark.accentInk, 0xFFE0C075u);
}

TEST(VomaTokens, InterpolatesChannelByChannel) {
  const VomaTokens light = VomaTokens::light();
  const VomaTokens dark = VomaTokens::dark();
  // The ends must come back exactly, with no rounding drift, since a finished animation rests on
  // them.
  EXPECT_EQ(light.lerp(&dark, 0), light);
  EXPECT_EQ(light.lerp(&dark, 1), dark);
  // canvas: F7 F3 EB toward 12 10 0C; halfway rounds each channel to nearest.
  EXPECT_EQ(light.lerp(&dark, 0.5).canvas, qRgba(0x85, 0x82, 0x7C, 0xFF));
  // ink: 1C 1C 1C toward F3 ED E0.
  EXPECT_EQ(light.lerp(&dark, 0.5).ink, qRgba(0x88, 0x85, 0x7E, 0xFF));
  // Alpha is blended like the other channels: halfway from 0 to 255 is 127.5, which rounds to 128,
  // or 0x80.
  EXPECT_EQ(lerpColor(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
}

TEST(VomaTokens, InterpolatingWithoutAnotherSetKeepsThisOne) {
  const VomaTokens light = VomaTokens::light();
  EXPECT_EQ(light.lerp(nullptr, 0.5), light);
}

// Follows one object through a mode change, a blend and back; the order matters, since each step
// starts from the state the last one left.
TEST(VomaColors, DarkModeAndBlendDriveTheTokens) {
  VomaColors colors;
  EXPECT_EQ(colors.canvas().rgba(), VomaTokens::light().canvas);
  colors.setDark(true);
  EXPECT_EQ(colors.canvas().rgba(), VomaTokens::dark().canvas);
  // The transfer colour depends on the dark flag alone, so a blend of 0.5 would not alter it.
  EXPECT_EQ(colors.amountTransfer().rgba(), 0xFFC8C2B6u);
  colors.setBlend(0.5);
  EXPECT_EQ(colors.canvas().rgba(), qRgba(0x85, 0x82, 0x7C, 0xFF));
  colors.setBlend(3);  // clamped
  EXPECT_EQ(colors.ink().rgba(), VomaTokens::dark().ink);
  // The blend stood at 1 after clamping; leaving dark mode must also bring it back to 0, or the
  // ink would stay dark-set.
  colors.setDark(false);
  EXPECT_EQ(colors.amountTransfer().rgba(), 0xFF4A4540u);
  EXPECT_EQ(colors.ink().rgba(), VomaTokens::light().ink);
}

// The limit itself counts as wide, and a fractional width isn't rounded up to it.
TEST(LayoutRules, WideFrom840LogicalPixels) {
  EXPECT_TRUE(isWideLayout(840));
  EXPECT_TRUE(isWideLayout(1280));
  EXPECT_FALSE(isWideLayout(839.5));
  EXPECT_FALSE(isWideLayout(0));
}

// A zero is a given value, not a missing one: it replaces the default of 8 or 24.
TEST(LayoutRules, PagePaddingKeepsWhatIsNotGiven) {
  EXPECT_EQ(pageOnly(), (PageInsets{12, 8, 12, 24}));
  EXPECT_EQ(pageOnly(0), (PageInsets{12, 0, 12, 24}));
  EXPECT_EQ(pageOnly(8, 0), (PageInsets{12, 8, 12, 0}));
}

}  // namespace
}  // namespace voma
