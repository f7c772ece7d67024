#pragma once
// The seven palette colours that pages paint with, in a light and a dark set, and
// the colours that stay the same in both modes.
#include <QColor>

namespace voma {

struct VomaTokens {
  QRgb canvas;      // page and app-bar background
  QRgb card;        // raised surfaces
  QRgb ink;         // primary text and icons
  QRgb inkMuted;    // secondary text, labels, hints
  QRgb hairline;    // dividers
  QRgb accentInk;   // accent text
  QRgb accentFill;  // soft accent fill

  static VomaTokens light();
  static VomaTokens dark();

  // The channel-by-channel blend toward other at factor t (0 = this, 1 = other),
  // used while the theme animates between modes. Without another set this one
  // is returned unchanged.
  VomaTokens lerp(const VomaTokens* other, double t) const;

  bool operator==(const VomaTokens&) const = default;
};

// Colours shared by both modes.
namespace fixed_colors {
inline constexpr QRgb kGold = 0xFFC8924A;      // primary, filled buttons, focus, info
inline constexpr QRgb kOnGold = 0xFF1A1408;    // text and icons on gold
inline constexpr QRgb kDeepGold = 0xFF9A6528;  // floating labels, selected navigation
inline constexpr QRgb kError = 0xFFC43C3C;
inline constexpr QRgb kErrorOnDark = 0xFFE8716B;  // error words on the dark theme's grounds
inline constexpr QRgb kSuccessInk = 0xFF17774D;   // words of a gain on light grounds
inline constexpr QRgb kSuccessOnDark = 0xFF4CC38A;  // and on dark ones
inline constexpr QRgb kSecondary = 0xFFC8C4B8;
}  // namespace fixed_colors

// Blends two ARGB colours channel by channel; each channel rounds to nearest.
QRgb lerpColor(QRgb from, QRgb to, double t);

}  // namespace voma
