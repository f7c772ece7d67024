/*
 * Exposes the C++ layout, shape and outline rules to QML, packing struct results into maps that
 * scripts can read. The motion preference is its only state: the platform gives the starting value
 * and a setter can replace it later.
 */
#include "theme/voma_theme.h"

#include "theme/field_outline.h"
#include "theme/layout_rules.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace voma {

bool platformPrefersReducedMotion() {
#ifdef _WIN32
  BOOL animations = TRUE;
  // A nonzero return means the setting was read; if the query fails, control falls through to
  // false and animations stay on.
  if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) return animations == FALSE;
#endif
  return false;
}

VomaTheme::VomaTheme(QObject* parent) : QObject(parent), reducedMotion_(platformPrefersReducedMotion()) {}

double VomaTheme::radius() { return kRadiusLarge; }
double VomaTheme::radiusSmall() { return kRadiusSmall; }

void VomaTheme::setReducedMotion(bool reduced) {
  if (reducedMotion_ == reduced) return;
  reducedMotion_ = reduced;
  emit reducedMotionChanged();
}

// Without the namespace the call would find this method again and recurse without end.
bool VomaTheme::isWideLayout(double windowWidth) { return voma::isWideLayout(windowWidth); }

QVariantMap VomaTheme::pageOnly(double top, double bottom) {
  const PageInsets insets = voma::pageOnly(top, bottom);
  return {{"left", insets.left}, {"top", insets.top}, {"right", insets.right}, {"bottom", insets.bottom}};
}

QVariantMap VomaTheme::fieldOutline(double width, double height, double borderWidth, double gapStart,
                                    double gapExtent, double gapFraction, bool rightToLeft) {
  FieldOutlineInput input;
  // The rectangle starts at the origin, so the gap returned is relative to the field's own corner.
  input.rect = QRectF(0, 0, width, height);
  input.borderWidth = borderWidth;
  // A width of zero or less stands for no border, and then nothing is painted.
  input.borderNone = borderWidth <= 0;
  // QML passes a plain number, so a negative one leaves the optional empty and the outline whole;
  // 0 is a real start.
  if (gapStart >= 0) input.gapStart = gapStart;
  input.gapExtent = gapExtent;
  input.gapFraction = gapFraction;
  input.rightToLeft = rightToLeft;
  const FieldOutline outline = voma::fieldOutline(input);
  // Indexed by the enum's number, so the words must stay in the order of the Paint values.
  static const char* const kPaint[] = {"nothing", "whole", "gap"};
  return {{"paint", kPaint[static_cast<int>(outline.paint)]},
          {"x", outline.gap.x()},
          {"y", outline.gap.y()},
          {"width", outline.gap.width()},
          {"height", outline.gap.height()}};
}

}  // namespace voma
