/*
 * Holds the light and dark palettes and mixes them field by field, each colour channel by channel.
 * The palettes and the mixed result are filled by position, so the order of values must follow the
 * order of the fields in VomaTokens.
 */
#include "theme/voma_tokens.h"

#include <algorithm>
#include <cmath>

namespace voma {

VomaTokens VomaTokens::light() {
  return {0xFFF7F3EB, 0xFFFFFCF7, 0xFF1C1C1C, 0xFF6B6560, 0xFFE8E2D6, 0xFF3D2E12, 0xFFF0E6C8};
}

VomaTokens VomaTokens::dark() {
  return {0xFF12100C, 0xFF1E1A14, 0xFFF3EDE0, 0xFFA39B8C, 0xFF3A3428, 0xFFE0C075, 0xFF2A2418};
}

namespace {

int lerpChannel(int from, int to, double t) {
  // Signed ints let a channel fall as well as rise: 255 toward 30 at 0.25 gives 198.75, rounded to
  // 199.
  const double value = from + (to - from) * t;
  // A t outside 0 to 1 can overshoot; the clamp keeps the result within one byte, as qRgba would
  // otherwise cut off its high bits.
  return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

}  // namespace

QRgb lerpColor(QRgb from, QRgb to, double t) {
  return qRgba(lerpChannel(qRed(from), qRed(to), t), lerpChannel(qGreen(from), qGreen(to), t),
               lerpChannel(qBlue(from), qBlue(to), t), lerpChannel(qAlpha(from), qAlpha(to), t));
}

VomaTokens VomaTokens::lerp(const VomaTokens* other, double t) const {
  // With no set to blend toward, t is ignored and a copy of this set is returned.
  if (other == nullptr) return *this;
  return {lerpColor(canvas, other->canvas, t),         lerpColor(card, other->card, t),
          lerpColor(ink, other->ink, t),               lerpColor(inkMuted, other->inkMuted, t),
          lerpColor(hairline, other->hairline, t),     lerpColor(accentInk, other->accentInk, t),
          lerpColor(accentFill, other->accentFill, t)};
}

}  // namespace voma
