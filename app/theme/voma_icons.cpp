/*
 * Turns code points into one-character strings that a QML text can draw. Record icons go from key
 * to primary glyph, and for the lower layer on to the code point below it; control icons come
 * straight from the outline constants.
 */
#include "theme/voma_icons.h"

#include "theme/icon_keys.h"
#include "theme/outline_glyphs.h"

namespace voma {

// Converting from UCS-4 also handles code points above 0xFFFF, which take two QChars; a single
// QChar could not hold them.
QString VomaIcons::glyph(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }

QString VomaIcons::duotone(const QString& key) { return glyph(vomaDuotone(key.toStdString())); }

QString VomaIcons::duotoneSecondary(const QString& key) {
  // The namespace is spelled out because this method hides the free function of the same name.
  return glyph(voma::duotoneSecondary(vomaDuotone(key.toStdString())));
}

QString VomaIcons::codePoint(int codePoint) { return glyph(static_cast<char32_t>(codePoint)); }

QString VomaIcons::back() { return glyph(outline_glyph::kBack); }
QString VomaIcons::close() { return glyph(outline_glyph::kClose); }
QString VomaIcons::success() { return glyph(outline_glyph::kSuccess); }
QString VomaIcons::failure() { return glyph(outline_glyph::kFailure); }
QString VomaIcons::info() { return glyph(outline_glyph::kInfo); }
QString VomaIcons::grip() { return glyph(outline_glyph::kGrip); }

}  // namespace voma
