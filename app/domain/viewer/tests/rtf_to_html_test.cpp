/*
 * Feeds short RTF texts to the converter and compares the complete HTML, so tag order, attribute
 * order and spacing are all part of what is fixed here. Most tests are tables of input and output
 * run through one helper, grouped by paragraphs, character style, escapes, paragraph layout and
 * malformed input. The last test covers the optional size budget, where the converter returns no
 * value instead of shortened HTML.
 */
#include "domain/viewer/rtf_to_html.h"

#include <gtest/gtest.h>

namespace voma {
namespace {

struct RtfRow {
  std::string rtf;
  std::string html;
};

void expectRows(const std::vector<RtfRow>& rows) {
  // The converter returns an optional, so a missing result fails the comparison too. The RTF is
  // printed because the rows carry no names.
  for (const RtfRow& row : rows) EXPECT_EQ(rtfToHtml(row.rtf), row.html) << row.rtf;
}

TEST(RtfToHtmlTest, ParagraphsBreaksAndDroppedDestinations) {
  // A backslash before a line ending acts as \par, and CR LF or LF CR counts as one ending; a bare
  // line ending is ignored. That is why the second LF before "four" adds nothing. Paragraphs
  // holding only blanks produce no output.
  expectRows({
      {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}}\f0 Hello\par})", "<p>Hello</p>"},
      {R"({\rtf1 a\line b\par})", "<p>a<br>b</p>"},
      {R"({\rtf1 a\tab b\par})", "<p>a<span class=\"tab\"></span>b</p>"},
      {R"({\rtf1 {\*\generator Riched20;}Text\par})", "<p>Text</p>"},
      {R"({\rtf1 {\*\unknown {nested {deeper}} more}Text})", "<p>Text</p>"},
      {R"({\rtf1{\info{\title T}{\author A}}{\header H}{\footnote F}Body})", "<p>Body</p>"},
      {"{\\rtf1 one\\\r\ntwo\\\n\rthree\\\n\nfour}", "<p>one</p><p>two</p><p>three</p><p>four</p>"},
      {"{\\rtf1 a\r\nb\nc}", "<p>abc</p>"},
      {R"({\rtf1 one\page two})", "<p>one</p><hr class=\"page-break\"><p>two</p>"},
      {R"({\rtf1 \par \par   \b\par})", ""},
      {R"({\rtf1 a\sect b})", "<p>a</p><p>b</p>"},
  });
}

TEST(RtfToHtmlTest, CharacterRunsCarryTheirStyle) {
  // Tags nest in a fixed order whatever the order of the control words: span, strong, em, u, s,
  // sup, sub. \fs counts half points, so 21 gives 10.5pt, and 24 is the default and writes no
  // size. The leading semicolon in the colour table fills entry 0, which makes red \cf1. A closing
  // group ends the run even if the style stays the same, hence the separate strong tags for c, d
  // and e.
  expectRows({
      {R"({\rtf1 \b bold\b0  plain\par})", "<p><strong>bold</strong> plain</p>"},
      {R"({\rtf1 {\i it}{\ul u\ulnone n}\strike s\strike0 })", "<p><em>it</em><u>u</u>n<s>s</s></p>"},
      {R"({\rtf1 x{\super 2}{\sub i\nosupersub j}})", "<p>x<sup>2</sup><sub>i</sub>j</p>"},
      {R"({\rtf1 \b\i\ul\strike\super\sub all\plain  none})",
       "<p><strong><em><u><s><sup><sub>all</sub></sup></s></u></em></strong> none</p>"},
      {R"({\rtf1 \fs21 small\fs big})", "<p><span style=\"font-size:10.5pt\">small</span>big</p>"},
      {R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue255;}\cf1\b\fs20 red\cf2\b0\fs24  blue\cf\cf9 none})",
       "<p><span style=\"font-size:10.0pt;color:#ff0000\"><strong>red</strong></span>"
       "<span style=\"color:#0080ff\"> blue</span>none</p>"},
      {R"({\rtf1 a<b & c>d})", "<p>a&lt;b &amp; c&gt;d</p>"},
      {R"({\rtf1 {\b x}}{\b y}})", "<p><strong>x</strong><strong>y</strong></p>"},
      {R"({\rtf1 {\b a{{{\i b}c}d}e}f})",
       "<p><strong>a</strong><strong><em>b</em></strong><strong>c</strong><strong>d</strong><strong>e</strong>f</p>"},
  });
}

TEST(RtfToHtmlTest, EscapesAndUnicode) {
  expectRows({
      {R"({\rtf1\uc1 \u8364?\par})", "<p>\u20AC</p>"},
      {R"({\rtf1\uc0 \u8364?\par})", "<p>\u20AC?</p>"},
      {R"({\rtf1\uc2 \u8364\'80x y})", "<p>\u20AC y</p>"},
      {R"({\rtf1 \u-10179?\u-8704?})", "<p>\U0001F600</p>"},
      {R"({\rtf1 \u-4064?})", "<p>\uF020</p>"},
      {R"({\rtf1 \'80\'41\'e9\'zz\'4})", "<p>\u20ACA\u00E9</p>"},
      {"{\\rtf1 raw \x80\xE9}", "<p>raw \u0080\u00E9</p>"},
      {R"({\rtf1 \{\}\\ \~x \-y})", "<p>{}\\ ~x y</p>"},
      {R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote})", "<p>\u2014\u2013\u2018\u2019\u201C\u201D</p>"},
      {R"({\rtf1 \u})", ""},
  });
}

TEST(RtfToHtmlTest, ParagraphFormattingAndLists) {
  // Indents are in twips, 15 to a pixel and rounded down: 720 gives 48px and 1 gives 0px, while a
  // negative indent is left out. Neighbouring bullet paragraphs share one list. In the last row
  // \pard inside a group still holds after the group closes, unlike character style, which the
  // closing brace restores.
  expectRows({
      {R"({\rtf1\qc\li720 Title\par})", "<p style=\"text-align:center;margin-left:48px\">Title</p>"},
      {R"({\rtf1\qr r\par\qj j\par\ql l\par\li1 one\par\li-50 neg\par})",
       "<p style=\"text-align:right\">r</p><p style=\"text-align:justify\">j</p><p>l</p>"
       "<p style=\"margin-left:0px\">one</p><p>neg</p>"},
      {R"({\rtf1\li15 half\par\li1440 inch})", "<p style=\"margin-left:1px\">half</p><p style=\"margin-left:96px\">inch</p>"},
      {R"({\rtf1 intro\par\bullet one\par\bullet two\par\pard\qc after\par})",
       "<p>intro</p><ul><li>one</li><li>two</li></ul><p style=\"text-align:center\">after</p>"},
      {R"({\rtf1\bullet open to the end)", "<ul><li>open to the end</li></ul>"},
      {R"({\rtf1\qc\li720{\pard} plain})", "<p>plain</p>"},
  });
}

TEST(RtfToHtmlTest, UnbalancedAndHostileTextIsTolerated) {
  // Numbers too large for an int are held at its limit: \fs becomes 2147483647 / 2 =
  // 1073741823.5pt and \li becomes 2147483647 / 15 = 143165576px. Code points above U+10FFFF and
  // lone surrogates turn into U+FFFD. In the last row the escaped brace must not count as a group
  // end, or the skipped text would leak out.
  expectRows({
      {R"(}}}{\rtf1 a}}}b)", "<p>ab</p>"},
      {R"({\rtf1 {{{a)", "<p>a</p>"},
      {"\\", ""},
      {R"({\rtf1 x\)", "<p>x</p>"},
      {R"({\rtf1 \u99999999999 a})", "<p>\uFFFD</p>"},
      {R"({\rtf1 \u-99999999999 a})", "<p>\uFFFD</p>"},
      {R"({\rtf1 \u1114112?})", "<p>\uFFFD</p>"},
      {R"({\rtf1 \u55296?\u65?})", "<p>\uFFFDA</p>"},
      {R"({\rtf1 \fs99999999999999999999 big})", "<p><span style=\"font-size:1073741823.5pt\">big</span></p>"},
      {R"({\rtf1 \li99999999999999 x})", "<p style=\"margin-left:143165576px\">x</p>"},
      {R"({\rtf1{\colortbl;\red99999999999\green300;}\cf1 c})", "<p><span style=\"color:#7fffffff12c00\">c</span></p>"},
      {R"({\rtf1{\*\x {\y \} still skipped} z} after})", "<p>after</p>"},
  });
}

// Words that each make far more text than they take, and colour entries, are
// counted while the body is built: past the budget there is no body at all.
TEST(RtfToHtmlTest, BodyAndColourTableStopAtTheBudget) {
  const std::string tabs = "{\\rtf1 " + [] {
    std::string words;
    for (int i = 0; i < 40; ++i) words += "\\tab ";
    return words;
  }() + "x}";
  const std::string tabHtml = *rtfToHtml(tabs);
  const std::size_t tabMark = std::string_view("<span class=\"tab\"></span>").size();
  // Each mark is 25 characters, so the body is 3 + 1000 + 1 + 4 = 1008, made from only 209 bytes
  // of RTF.
  ASSERT_EQ(tabHtml.size(), 3 + 40 * tabMark + 1 + 4);  // <p>, 40 tab marks, x, </p>
  // The budget is inclusive: a body of exactly 1008 characters passes, while 1000 is refused
  // outright.
  EXPECT_EQ(rtfToHtml(tabs, tabHtml.size()), tabHtml);
  EXPECT_EQ(rtfToHtml(tabs, 1000), std::nullopt);

  // The body here is only "<p>x</p>", so it is the 200 colour entries that use up the 2000.
  const std::string colours = "{\\rtf1{\\colortbl" + std::string(200, ';') + "}x}";
  ASSERT_TRUE(rtfToHtml(colours));
  EXPECT_EQ(rtfToHtml(colours, 2000), std::nullopt);
  // The same text as a skipped destination costs nothing.
  EXPECT_EQ(rtfToHtml("{\\rtf1{\\*\\x" + std::string(5000, ';') + "}x}", 100), "<p>x</p>");
}

}  // namespace
}  // namespace voma
