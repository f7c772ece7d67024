/*
 * Pins down how names are measured in display units, limited and clamped, and how settling a text
 * field moves its selection. Widths and limits count units, whereas selections count UTF-16 units,
 * so the two differ for emoji and wide characters.
 */
#include <gtest/gtest.h>

#include "domain/names/book_name.h"

namespace voma {
namespace {

TEST(BookName, WidthCountsWideCodePointsTwice) {
  EXPECT_EQ(bookNameUnits("Hello"), 5);
  EXPECT_EQ(bookNameUnits("中文"), 4);
  EXPECT_EQ(bookNameUnits("한국"), 4);
  EXPECT_EQ(bookNameUnits("😀"), 1);
  EXPECT_EQ(bookNameUnits("ＡＢ"), 4);       // full-width forms
  EXPECT_EQ(bookNameUnits("𠀀"), 2);         // supplementary ideograph
  EXPECT_EQ(bookNameUnits("Привет"), 6);
}

TEST(BookName, AllowsUpToTwentyUnitsOfTrimmedText) {
  // Ten ideographs make exactly 20 units and pass; the eleventh makes 22.
  EXPECT_TRUE(isBookNameAllowed("一二三四五六七八九十"));
  EXPECT_FALSE(isBookNameAllowed("一二三四五六七八九十一"));
  EXPECT_FALSE(isBookNameAllowed("   "));
  EXPECT_TRUE(isBookNameAllowed("  abcdefghijklmnopqrst  "));
}

TEST(BookName, ClampsNeverSplitACharacter) {
  const struct {
    const char* text;
    int limit;
    const char* expected;
  } cases[] = {
      {"abcdefghij中文", 16, "abcdefghij中文"},
      {"一二三四五六七八九", 16, "一二三四五六七八"},
      {"ab一二三四五六七八", 16, "ab一二三四五六七"},
      {"abcdefghijklmnop👍🏽", 16, "abcdefghijklmnop"},
      // A skin-toned emoji is two code points: kept whole or dropped whole.
      {"abcdefghijklmno👍🏽", 16, "abcdefghijklmno"},
      {"abcdefghijklmn👍🏽x", 16, "abcdefghijklmn👍🏽"},
      // An accent built of two code points stays with its letter.
      {"abcdefghijklmnoe\u0301", 16, "abcdefghijklmno"},
  };
  // In "ab一二三四五六七八" the seventh ideograph reaches 2 + 14 = 16, so the eighth is dropped. Fifteen
  // letters plus a two-unit emoji would make 17, so the emoji goes entirely; after fourteen
  // letters it fits exactly and only the x is lost.
  for (const auto& c : cases) EXPECT_EQ(clampUnits(c.text, c.limit), c.expected) << c.text;
  EXPECT_EQ(clampBookName("一二三四五六七八九十一"), "一二三四五六七八九十");
  EXPECT_EQ(clampAccountName("一二三四五六七八九"), "一二三四五六七八");
}

TEST(BookName, SettlingRewritesTheFieldOnlyWhenItChanges) {
  TextFieldState blank{"  ", 1, 2};
  EXPECT_EQ(settleClamped(blank, clampBookName), "");
  EXPECT_EQ(blank.text, "");
  EXPECT_EQ(blank.selectionStart, 0u);

  // Trimming leaves nine ideographs and an emoji; eight ideographs already fill the 16 units. The
  // selection collapses to the end of the new text, at 8 UTF-16 units.
  TextFieldState longName{" 一二三四五六七八九😀 ", 0, 0};
  EXPECT_EQ(settleClamped(longName, clampAccountName), "一二三四五六七八");
  EXPECT_EQ(longName.selectionStart, 8u);
  EXPECT_EQ(longName.selectionEnd, 8u);

  TextFieldState emoji{" a😀", 0, 0};
  EXPECT_EQ(settleClamped(emoji, clampAccountName), "a😀");
  EXPECT_EQ(emoji.selectionEnd, 3u);  // the emoji is two UTF-16 units

  // Nothing is trimmed or cut, so the user's selection from 1 to 3 must survive.
  TextFieldState settled{"Cash", 1, 3};
  EXPECT_EQ(settleClamped(settled, clampAccountName), "Cash");
  EXPECT_EQ(settled.selectionStart, 1u);
  EXPECT_EQ(settled.selectionEnd, 3u);
}

}  // namespace
}  // namespace voma
