/*
 * Cuts UTF-16 text into trimmed UTF-8 paragraphs in one pass, gathering units in a buffer that is
 * flushed at each break.
 */
#include "domain/viewer/text_paragraphs.h"

#include "domain/viewer/viewer_text.h"

namespace voma {

namespace {

bool breaksParagraph(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == 0x0B || unit == 0x0C; }

bool isDroppedControl(char16_t unit) { return (unit < 0x20 && unit != u'\t') || unit == 0x7F; }

}  // namespace

std::vector<std::string> textParagraphs(std::u16string_view text) {
  std::vector<std::string> paragraphs;
  std::u16string piece;
  const auto finishPiece = [&] {
    const std::u16string_view trimmed = trimSpace(piece);
    if (!trimmed.empty()) paragraphs.push_back(utf8FromUtf16(trimmed));
    piece.clear();
  };
  for (const char16_t unit : text) {
    if (breaksParagraph(unit)) {
      finishPiece();
    } else if (!isDroppedControl(unit)) {
      piece += unit;
    }
  }
  // Text need not end with a break, so the last piece is flushed here; after a final break the
  // buffer is empty and adds nothing.
  finishPiece();
  return paragraphs;
}

}  // namespace voma
