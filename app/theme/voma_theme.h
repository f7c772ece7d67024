#pragma once
// Shapes, spacing, the layout breakpoint and the motion preference, for QML.
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace voma {

class VomaTheme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double radius READ radius CONSTANT)
  Q_PROPERTY(double radiusSmall READ radiusSmall CONSTANT)
  // True when the platform asks for animations to be left out; every animated
  // control then shows each change at once.
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)

 public:
  explicit VomaTheme(QObject* parent = nullptr);

  static double radius();
  static double radiusSmall();
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);

  Q_INVOKABLE static bool isWideLayout(double windowWidth);
  // {left, top, right, bottom} of a page.
  Q_INVOKABLE static QVariantMap pageOnly(double top = 8, double bottom = 24);
  // How an input field paints its outline: {paint: "nothing" | "whole" | "gap",
  // and the gap's x, y, width, height}. gapStart < 0 means no label.
  Q_INVOKABLE static QVariantMap fieldOutline(double width, double height, double borderWidth, double gapStart,
                                              double gapExtent, double gapFraction, bool rightToLeft);

 signals:
  void reducedMotionChanged();

 private:
  bool reducedMotion_;
};

// What the platform says about animations: on Windows its client-area animation
// setting; elsewhere animations stay on.
bool platformPrefersReducedMotion();

}  // namespace voma
