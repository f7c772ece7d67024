/*
 * Checks how paragraphs are pulled out of old Word and PowerPoint files, using small files built
 * in memory by the sample helpers. The first test feeds UTF-16 straight to the paragraph splitter;
 * the rest go through a whole compound file, so container lookup, text location, decoding and
 * splitting are exercised together. Word text comes from the piece table first and from the plain
 * text range when that yields nothing. PowerPoint text comes from walking nested records. Damaged
 * input is expected to give less text or none, not an error.
 */
#include "domain/viewer/legacy_text.h"

#include <gtest/gtest.h>

#include "domain/viewer/tests/compound_samples.h"
#include "domain/viewer/text_paragraphs.h"

namespace voma {
namespace {

using tests::buildWordFile;
using tests::Piece;
using tests::pieceTableClx;
using tests::pptRecord;
using tests::utf16Bytes;
using tests::WordSample;
using Paragraphs = std::vector<std::string>;

// Flag in a piece's position field that marks 8-bit text. The rest of the field is then twice the
// byte position, so 0x40000800 means 0x800 / 2 = byte 1024.
constexpr std::uint32_t kCompressed = 0x40000000;

TEST(TextParagraphsTest, SplitsAtLineBreaksAndDropsControls) {
  const std::vector<std::pair<std::u16string, Paragraphs>> rows{
      {u"Line one\r\rLine two\v", {"Line one", "Line two"}},
      {u"a\r\nb\fc\x0B\x0B", {"a", "b", "c"}},
      {u"\x01\x02 \t\x7F", {}},
      {u"  tab\tkept\x07  ", {"tab\tkept"}},
      {u"\u00A0\u3000wide\uFEFF", {"wide"}},
      {u"\u0085c1\u0081", {"c1\u0081"}},  // NEL is white space and trimmed; U+0081 is not
      {u"x\u0081y", {"x\u0081y"}},
      {u"pair \U0001F600 lone \xD800!", {"pair \U0001F600 lone \uFFFD!"}},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(textParagraphs(text), expected);
}

TEST(LegacyTextTest, WordTextComesFromThePieceTable) {
  // Piece 1: 8-bit text at byte 1024 (position field 0x40000800, halved); piece 2
  // empty; piece 3: UTF-16 text right after it.
  const std::string ansi = "Caf\xE9 \x80 5\r";
  // The doubled CR leaves an empty paragraph between "world" and "End", which must not show up in
  // the result.
  const std::string wide = utf16Bytes(u"\u041F\u0440\u0438\u0432\u0435\u0442 world\r\rEnd");
  // The 8-bit text is 9 bytes long, so the UTF-16 piece starts at byte 1033. The odd position is
  // valid: wide pieces need no alignment.
  const std::uint32_t wideAt = 1024 + static_cast<std::uint32_t>(ansi.size());
  WordSample sample;
  sample.text = ansi + wide;
  // A property block comes before the table: type 1, a two-byte length of 3, then three bytes to
  // step over. The explicit size 6 keeps the zero byte in the literal. Piece lengths count
  // characters, not bytes, hence wide.size() / 2.
  sample.clx = std::string("\x01\x03\x00xyz", 6) + pieceTableClx({{static_cast<std::uint32_t>(ansi.size()), kCompressed | 0x800},
                                                                  {0, wideAt},
                                                                  {static_cast<std::uint32_t>(wide.size() / 2), wideAt}});
  EXPECT_EQ(extractDocText(buildWordFile(sample)),
            (Paragraphs{"Caf\u00E9 \u20AC 5", "\u041F\u0440\u0438\u0432\u0435\u0442 world", "End"}));

  sample.table1 = false;  // the flag names the "0Table" stream instead
  EXPECT_EQ(extractDocText(buildWordFile(sample)).size(), 3u);
}

TEST(LegacyTextTest, PiecesPastTheStreamAreCutOrSkipped) {
  WordSample sample;
  sample.text = "short text";
  // Pieces are joined with nothing between them, so the 10 characters left of the first run
  // straight into the three of the last: "short text" + "sho".
  sample.clx = pieceTableClx({{1000000, kCompressed | 0x800}, {5, 0x3FFFFFF0}, {3, kCompressed | 0x801}});
  // The first piece is cut at the stream's end; the second starts past it; the
  // third's odd position is halved down to 1024 again.
  EXPECT_EQ(extractDocText(buildWordFile(sample)), (Paragraphs{"short textsho"}));
}

TEST(LegacyTextTest, BlankOrUnreadablePieceTableFallsBackToTheTextRange) {
  const std::string text = "   Fallback text\r";
  // In the first row the table is readable, but its 3 characters are the leading blanks, so it
  // gives no paragraph and the range is tried as well. In the last row the table's 4 bytes hold
  // one character position and so describe no piece.
  const std::vector<std::pair<const char*, std::string>> clxRows{
      {"blank pieces", pieceTableClx({{3, kCompressed | 0x800}})},
      {"unknown block", std::string("\x05", 1) + pieceTableClx({{16, kCompressed | 0x800}})},
      {"table longer than the Clx", pieceTableClx({{16, kCompressed | 0x800}}).substr(0, 20)},
      {"property block cut short", std::string("\x01\x00", 2)},
      {"no pieces", std::string("\x02\x04\x00\x00\x00\x00\x00\x00\x00", 9)},
  };
  for (const auto& [what, clx] : clxRows) {
    WordSample sample;
    sample.text = text;
    // fcMin and fcMac bound the fallback text, the end being exclusive: 17 characters give 1024 to
    // 1041.
    sample.fcMin = 1024;
    sample.fcMac = 1024 + static_cast<std::uint32_t>(text.size());
    sample.clx = clx;
    EXPECT_EQ(extractDocText(buildWordFile(sample)), (Paragraphs{"Fallback text"})) << what;
  }
}

TEST(LegacyTextTest, TextRangeEncodingIsGuessedFromItsFirstBytes) {
  struct Row {
    std::string stored;
    Paragraphs expected;
  };
  const std::string ascii64 = "The quick brown fox jumps over the lazy dog.";  // 44 characters
  // The count of zero bytes decides: more than a quarter means UTF-16. The first row has 44 zeros
  // in 88 bytes. Where the code page wins, the zeros become control characters and are dropped. In
  // the fourth row the last two bytes, D (0x44) and E (0x45), pair up low byte first as U+4544.
  const std::vector<Row> rows{
      {utf16Bytes(u"The quick brown fox jumps over the lazy dog."), {ascii64}},
      {std::string("A\0B", 3), {"AB"}},  // three bytes always use the code page
      {std::string("A\0B\0CDEF", 8), {"ABCDEF"}},   // two zeros of eight bytes: not more than a quarter
      {std::string("A\0B\0C\0DE", 8), {"ABC\u4544"}},  // three zeros: UTF-16
      {"Plain \x93quoted\x94", {"Plain \u201Cquoted\u201D"}},
      // Without zero bytes, UTF-16 text is read as 8-bit (the 0x16 byte is a control).
      {utf16Bytes(u"\u4F60\u597D\u4E16\u754C"), {"`O}YNLu"}},
  };
  for (const Row& row : rows) {
    WordSample sample;
    sample.text = row.stored;
    sample.fcMac = 1024 + static_cast<std::uint32_t>(row.stored.size());
    EXPECT_EQ(extractDocText(buildWordFile(sample)), row.expected);
  }
}

TEST(LegacyTextTest, WordInputsWithoutTextGiveNothing) {
  WordSample inverted;
  inverted.text = "Some text";
  inverted.fcMin = 1030;
  inverted.fcMac = 1025;
  WordSample pastEnd;
  pastEnd.text = "Some text";
  // Unlike a piece, which is cut at the end of the stream, a text range that runs past it is
  // refused whole.
  pastEnd.fcMac = 5000;
  // One byte short of the 512 that the main stream must have.
  std::string shortMain = tests::buildCompoundFile({{u"WordDocument", std::string(511, 'x')}});
  const std::vector<std::pair<const char*, std::string>> rows{
      {"not a compound file", "Some text"},
      {"no main stream", tests::buildCompoundFile({{u"Other", std::string(600, 'x')}})},
      {"main stream under 512 bytes", shortMain},
      {"text range inverted", buildWordFile(inverted)},
      {"text range past the stream", buildWordFile(pastEnd)},
  };
  for (const auto& [what, bytes] : rows) EXPECT_TRUE(extractDocText(bytes).empty()) << what;
}

TEST(LegacyTextTest, ManyPiecesOverTheWholeStreamCannotMultiplyIt) {
  WordSample sample;
  sample.text = std::string(3000, 'w');
  // Each piece asks for far more than the stream holds, so each could yield all 3000 letters:
  // 60,000,000 characters in total if the pieces were bounded only one by one.
  std::vector<Piece> pieces(20000, Piece{200000, kCompressed | 0x800});
  sample.clx = pieceTableClx(pieces);
  const Paragraphs text = extractDocText(buildWordFile(sample));
  ASSERT_EQ(text.size(), 1u);
  // The upper bound is the 1024 bytes ahead of the text plus the text itself, so all pieces
  // together give no more than the stream's own size. The first piece alone accounts for the lower
  // bound.
  EXPECT_LE(text.front().size(), 1024u + 3000u);
  EXPECT_GE(text.front().size(), 3000u);
}

std::string textAtom(std::u16string_view text) { return pptRecord(0, 4000, utf16Bytes(text)); }
std::string bytesAtom(std::string_view text) { return pptRecord(0, 4008, text); }
// The 0x0F marks a record whose body is a list of further records; the atoms above pass 0 and hold
// text directly.
std::string container(std::uint16_t type, std::string_view body) { return pptRecord(0x0F, type, body); }

TEST(LegacyTextTest, SlideTextSkipsNotesMastersAndMarkers) {
  // Containers 1008 (notes) and 1016 (master) are skipped with everything in them, while text
  // outside a container still counts. A marker paragraph is dropped only if it is at least two
  // underscores, PPT and digits up to its end, so _PPT9, __PPT and __PPT9x stay.
  const std::string stream =
      container(1000, container(1006, textAtom(u"Title \u00E9") + bytesAtom("Body\rSecond \x80")) +
                          container(1008, textAtom(u"Speaker notes")) + container(1016, bytesAtom("Master")) +
                          pptRecord(0, 1234, "ignored") + bytesAtom("___PPT9\r__PPT12\r_PPT9\r__PPT\r__PPT9x")) +
      textAtom(u"Top level");
  EXPECT_EQ(extractPptText(tests::pptFile(stream)),
            (Paragraphs{"Title \u00E9", "Body", "Second \u20AC", "_PPT9", "__PPT", "__PPT9x", "Top level"}));
}

TEST(LegacyTextTest, SlideRecordsDeeperThanSixteenLevelsAreNotRead) {
  // Sixteen containers around the atom is the deepest nesting still read; one more and the text is
  // left out without failing the file.
  for (const int levels : {16, 17}) {
    std::string stream = textAtom(u"deep");
    for (int i = 0; i < levels; ++i) stream = container(1000, stream);
    const Paragraphs expected = levels == 16 ? Paragraphs{"deep"} : Paragraphs{};
    EXPECT_EQ(extractPptText(tests::pptFile(stream)), expected) << levels;
  }
}

TEST(LegacyTextTest, RecordOverrunningItsParentEndsThatLevel) {
  std::string overrun = bytesAtom("lost");
  // Overwrites the length field in the record header, so the record claims 4000 bytes inside a
  // much smaller container. Where the next record starts is then unknown, so "after" is lost too.
  // The container's own length is still right, which lets the outer level go on to "outer".
  tests::putU32(overrun, 4, 4000);
  const std::string stream = container(1000, bytesAtom("kept") + overrun + bytesAtom("after")) + bytesAtom("outer");
  EXPECT_EQ(extractPptText(tests::pptFile(stream)), (Paragraphs{"kept", "outer"}));
  EXPECT_TRUE(extractPptText(tests::buildCompoundFile({{u"WordDocument", stream}})).empty());
  EXPECT_TRUE(extractPptText("{\\rtf1}").empty());
}

}  // namespace
}  // namespace voma
