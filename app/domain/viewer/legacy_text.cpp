/*
 * Pulls readable paragraphs out of binary Word and PowerPoint streams held in a compound file. For
 * Word it follows the piece table to the scattered text and falls back to one raw range when that
 * yields nothing. For PowerPoint it walks a tree of length-prefixed records and collects the text
 * atoms in stream order. Both paths decode to UTF-16 first and leave the splitting to
 * textParagraphs.
 */
#include "domain/viewer/legacy_text.h"

#include <optional>

#include "domain/viewer/compound_file.h"
#include "domain/common/le_bytes.h"
#include "domain/viewer/text_paragraphs.h"
#include "domain/viewer/viewer_text.h"

namespace voma {

namespace {

// This minimum is what lets the later reads at fixed offsets, the furthest ending at byte 426, be
// dereferenced without a check.
constexpr std::uint64_t kShortestWordStream = 512;
constexpr std::uint16_t kUsesTable1 = 0x0200;
constexpr std::uint32_t kCompressedPiece = 0x40000000;
constexpr std::uint32_t kPiecePositionMask = 0x3FFFFFFF;
constexpr int kDeepestRecordLevel = 16;
constexpr std::uint16_t kNotesContainer = 1008;
constexpr std::uint16_t kMainMasterContainer = 1016;
constexpr std::uint16_t kTextCharsAtom = 4000;
constexpr std::uint16_t kTextBytesAtom = 4008;

// The piece table inside the Clx: property blocks are passed over until the
// table's own block; anything else means the Clx is not understood.
std::optional<std::string_view> findPieceTable(std::string_view clx) {
  // A kind 1 block is a kind byte, a two-byte size and that many bytes, so a size of 10 at offset
  // 0 leads to offset 13. Each pass moves on by at least 3, so the loop ends.
  std::uint64_t at = 0;
  while (at < clx.size()) {
    const auto kind = static_cast<std::uint8_t>(clx[at]);
    if (kind == 1) {
      const auto size = le::u16(clx, at + 1);
      if (!size) return std::nullopt;
      at += 3 + std::uint64_t{*size};
    } else if (kind == 2) {
      const auto length = le::u32(clx, at + 1);
      if (!length || !le::fits(clx, at + 5, *length)) return std::nullopt;
      return clx.substr(at + 5, *length);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The pieces' texts in order. The text never grows past the main stream's length
// in characters, which no real document exceeds, so pieces that all point at the
// whole stream cannot multiply it.
std::u16string readPieces(std::string_view table, std::string_view mainStream) {
  std::u16string text;
  if (table.size() < 16) return text;
  // The table holds count + 1 positions of 4 bytes, then count descriptors of 8, which makes 12 *
  // count + 4 bytes. A table of 28 bytes has 2 pieces, with descriptors at 12 and 20; 16 bytes is
  // the least that holds one.
  const std::uint64_t count = (table.size() - 4) / 12;
  text.reserve(mainStream.size());  // the most it can hold; pages are touched only as it fills
  for (std::uint64_t i = 0; i < count && text.size() < mainStream.size(); ++i) {
    const std::uint64_t descriptor = 4 * (count + 1) + 8 * i;
    if (!le::fits(table, descriptor, 8)) break;
    const std::uint32_t start = *le::u32(table, 4 * i);
    const std::uint32_t end = *le::u32(table, 4 * i + 4);
    // Empty or reversed pieces are passed over; the unsigned end - start below would wrap for a
    // reversed one.
    if (start >= end) continue;
    const std::uint32_t position = *le::u32(table, descriptor + 2);
    const std::uint64_t characters = std::min<std::uint64_t>(end - start, mainStream.size() - text.size());
    // A compressed piece has one byte per character and stores its offset doubled: 0x40000800
    // masks to 0x800 and means byte 0x400. Other pieces use two bytes per character and a plain
    // offset.
    if (position & kCompressedPiece) {
      appendCodePage1252(text, le::clippedSlice(mainStream, (position & kPiecePositionMask) / 2, characters));
    } else {
      appendUtf16Le(text, le::clippedSlice(mainStream, position & kPiecePositionMask, characters * 2));
    }
  }
  return text;
}

// None sends extractDocText to the raw range, so a table that gives only blank text counts as a
// failure too. The caller must have checked the main stream against kShortestWordStream.
std::optional<std::u16string> pieceTableText(const CompoundFile& file, std::string_view mainStream) {
  const bool table1 = (*le::u16(mainStream, 10) & kUsesTable1) != 0;
  const auto tableStream = file.read(table1 ? u"1Table" : u"0Table");
  if (!tableStream) return std::nullopt;
  const std::uint64_t fcClx = *le::u32(mainStream, 418);
  const std::uint64_t lcbClx = *le::u32(mainStream, 422);
  if (lcbClx == 0 || !le::fits(*tableStream, fcClx, lcbClx)) return std::nullopt;
  const auto table = findPieceTable(std::string_view(*tableStream).substr(fcClx, lcbClx));
  if (!table) return std::nullopt;
  std::u16string text = readPieces(*table, mainStream);
  if (trimSpace(text).empty()) return std::nullopt;
  return text;
}

// Text stored as UTF-16 has a zero high byte in most of its first characters.
bool looksUtf16(std::string_view bytes) {
  // Only the odd bytes, the high halves, are counted. With 64 bytes there are 32 of them, and more
  // than 16 must be zero. Ranges under 4 bytes are taken as single-byte text.
  const std::size_t n = std::min<std::size_t>(bytes.size(), 64);
  if (n < 4) return false;
  std::size_t zeros = 0;
  for (std::size_t i = 1; i < n; i += 2) zeros += bytes[i] == 0 ? 1 : 0;
  return zeros > n / 4;
}

// The end offset is exclusive; an empty, reversed or overlong range gives no text.
std::u16string rawRangeText(std::string_view mainStream) {
  const std::uint32_t fcMin = *le::u32(mainStream, 24);
  const std::uint32_t fcMac = *le::u32(mainStream, 28);
  if (fcMin >= fcMac || mainStream.size() < fcMac) return {};
  const std::string_view range = mainStream.substr(fcMin, fcMac - fcMin);
  return looksUtf16(range) ? decodeUtf16Le(range) : decodeCodePage1252(range);
}

// Each record is an 8-byte header and a body. A version whose low four bits are all set marks a
// container, whose body is again a list of records. Skipping a container drops everything nested
// in it.
void walkRecords(std::string_view stream, int depth, std::vector<std::u16string>& texts) {
  if (depth > kDeepestRecordLevel) return;
  std::uint64_t at = 0;
  // The fits check below keeps `at` within the stream, so this unsigned subtraction cannot wrap.
  while (stream.size() - at >= 8) {
    const std::uint16_t version = *le::u16(stream, at);
    const std::uint16_t type = *le::u16(stream, at + 2);
    const std::uint32_t length = *le::u32(stream, at + 4);
    // A record that claims more than is left ends this level only; texts already collected stay,
    // and the parent goes on with its next record.
    if (!le::fits(stream, at + 8, length)) return;
    const std::string_view body = stream.substr(at + 8, length);
    if ((version & 0xF) == 0xF) {
      if (type != kNotesContainer && type != kMainMasterContainer) walkRecords(body, depth + 1, texts);
    } else if (type == kTextCharsAtom) {
      texts.push_back(decodeUtf16Le(body));
    } else if (type == kTextBytesAtom) {
      texts.push_back(decodeCodePage1252(body));
    }
    at += 8 + std::uint64_t{length};
  }
}

// Markers PowerPoint stores as text: two or more underscores, "PPT" and digits.
bool isInternalMarker(std::string_view text) {
  // "___PPT10" is a marker; "___PPT" without digits and "___PPT10 plan" are ordinary text.
  std::size_t underscores = 0;
  while (underscores < text.size() && text[underscores] == '_') ++underscores;
  if (underscores < 2 || text.substr(underscores, 3) != "PPT") return false;
  const std::string_view digits = text.substr(underscores + 3);
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> extractDocText(std::string_view bytes) {
  const auto file = CompoundFile::parse(bytes);
  if (!file) return {};
  const auto mainStream = file->read(u"WordDocument");
  if (!mainStream || mainStream->size() < kShortestWordStream) return {};
  if (const auto text = pieceTableText(*file, *mainStream)) return textParagraphs(*text);
  return textParagraphs(rawRangeText(*mainStream));
}

std::vector<std::string> extractPptText(std::string_view bytes) {
  const auto file = CompoundFile::parse(bytes);
  if (!file) return {};
  const auto stream = file->read(u"PowerPoint Document");
  if (!stream) return {};
  std::vector<std::u16string> texts;
  walkRecords(*stream, 0, texts);
  std::vector<std::string> paragraphs;
  for (const std::u16string& text : texts) {
    for (std::string& paragraph : textParagraphs(text)) {
      // The test needs a whole paragraph, so it runs after the split and not on the raw atoms.
      if (!isInternalMarker(paragraph)) paragraphs.push_back(std::move(paragraph));
    }
  }
  return paragraphs;
}

}  // namespace voma
