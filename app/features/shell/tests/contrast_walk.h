#pragma once
// Finds the words of shown items whose colour stands too close to the colours
// painted behind them (less than 4.5:1), whether a page styled the control or the
// toolkit draws it: the rectangles painted before each text under its middle,
// blended over the window's ground, in the order the scene draws them.
#include <QJSValue>
#include <QQmlListReference>
#include <QQuickItem>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "widgets/amount_colors.h"

namespace voma::tests {

inline double luminance(const QColor& color) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
inline double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
inline QColor over(const QColor& top, double alpha, const QColor& under) {
  auto mix = [&](double t, double u) { return t * alpha + u * (1 - alpha); };
  return QColor::fromRgbF(static_cast<float>(mix(top.redF(), under.redF())),
                          static_cast<float>(mix(top.greenF(), under.greenF())),
                          static_cast<float>(mix(top.blueF(), under.blueF())));
}

// Icon glyphs of the icon fonts are drawn in their colour on purpose; only words count.
inline bool isWords(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) {
    return c.isLetterOrNumber() && !(c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF);
  });
}

// Amounts are drawn in the two colours that tell money out from money in
// everywhere in the program, whatever lies behind them; those colours are fixed
// and are not the theme's to choose.
inline bool isAmountColour(const QColor& ink) {
  return ink.rgb() == QColor::fromRgba(kAmountExpense).rgb() || ink.rgb() == QColor::fromRgba(kAmountIncome).rgb();
}

// A rectangle filled with a gradient (the toolkit's buttons) counts with the mean
// of its stops; an invalid colour when it paints nothing.
inline QColor rectangleFill(const QQuickItem* rectangle) {
  QObject* gradient = rectangle->property("gradient").value<QJSValue>().toQObject();
  if (!gradient) return rectangle->property("color").value<QColor>();
  const QQmlListReference stops(gradient, "stops");
  if (!stops.isValid() || stops.count() == 0) return {};
  double red = 0, green = 0, blue = 0, alpha = 0;
  for (qsizetype at = 0; at < stops.count(); ++at) {
    const QColor stop = stops.at(at)->property("color").value<QColor>();
    red += stop.redF();
    green += stop.greenF();
    blue += stop.blueF();
    alpha += stop.alphaF();
  }
  const auto n = static_cast<double>(stops.count());
  return QColor::fromRgbF(static_cast<float>(red / n), static_cast<float>(green / n), static_cast<float>(blue / n),
                          static_cast<float>(alpha / n));
}

class ContrastWalk {
 public:
  ContrastWalk(QColor ground, QString where) : ground_(std::move(ground)), where_(std::move(where)) {}

  // Children below z 0 are drawn before their parent, the rest after it, each
  // group in the order of z.
  void walk(QQuickItem* item, double opacity) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    opacity *= item->opacity();
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    auto firstAbove = std::find_if(children.begin(), children.end(), [](QQuickItem* c) { return c->z() >= 0; });
    for (auto at = children.begin(); at != firstAbove; ++at) walk(*at, opacity);
    paint(item, opacity);
    for (auto at = firstAbove; at != children.end(); ++at) walk(*at, opacity);
  }
  QStringList faults;
  int checked = 0;

 private:
  struct Layer {
    QRectF box;
    QColor color;
    double alpha;
  };
  void paint(QQuickItem* item, double opacity) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (item->inherits("QQuickRectangle")) {
      const QColor fill = rectangleFill(item);
      if (fill.isValid() && fill.alphaF() > 0) painted_.push_back({box, fill, fill.alphaF() * opacity});
    } else if (item->property("color").canConvert<QColor>() && item->property("text").typeId() == QMetaType::QString) {
      check(item, box, opacity);
    }
  }
  void check(QQuickItem* item, const QRectF& box, double opacity) {
    const QString text = item->property("text").toString();
    const QColor ink = item->property("color").value<QColor>();
    if (!item->isEnabled() || !isWords(text) || isAmountColour(ink)) return;
    QColor behind = ground_;
    for (const Layer& layer : painted_)
      if (layer.box.contains(box.center())) behind = over(layer.color, layer.alpha, behind);
    const QColor seen = over(ink, ink.alphaF() * opacity, behind);
    const double ratio = contrast(seen, behind);
    ++checked;
    if (ratio < 4.5)
      faults << QStringLiteral("%1: \"%2\" %3 on %4 (%5:1)")
                    .arg(where_, text.left(40), seen.name(), behind.name())
                    .arg(ratio, 0, 'f', 2);
  }
  QColor ground_;
  QString where_;
  std::vector<Layer> painted_;
};

}  // namespace voma::tests
