/*
 * Holds a list of daily flows and one selected index, and paints them as a chart. Days come in as
 * QML maps or as ready structs, both ending in setDayFlows, which settles the selection; selectAt
 * then moves it. The selected figures, chip places and day labels are computed on each read, so
 * selectedChanged stands for all of them and must also be sent after a resize. paint takes its x
 * positions from the same dayX as the labels and chips, which keeps them in line.
 */
#include "features/home/daily_flow_chart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

#include "domain/common/clock.h"
#include "domain/figures/calendar_range.h"
#include "features/home/chart_rules.h"

namespace voma {
namespace {

const QColor kIncome(0xB8, 0x4B, 0x50);
const QColor kExpense(0x4B, 0xB8, 0xB2);
const QColor kAccent(0xC8, 0x92, 0x4A);

// Reads the keys that the home board writes for its day list; a missing key becomes 0, as QVariant
// converts an invalid value to 0.
std::vector<DayFlow> flowsOf(const QVariantList& list) {
  std::vector<DayFlow> days;
  days.reserve(static_cast<std::size_t>(list.size()));
  for (const QVariant& each : list) {
    const QVariantMap map = each.toMap();
    DayFlow day;
    day.day = std::chrono::year{map.value("year").toInt()} /
              std::chrono::month{static_cast<unsigned>(map.value("month").toInt())} /
              std::chrono::day{static_cast<unsigned>(map.value("day").toInt())};
    day.income = static_cast<std::int64_t>(map.value("income").toDouble());
    day.expense = static_cast<std::int64_t>(map.value("expense").toDouble());
    days.push_back(day);
  }
  return days;
}

}  // namespace

DailyFlowChart::DailyFlowChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitHeight(chart::kHeight);
  // The colours, language and font are MEMBER properties: setting one writes the field and emits
  // colorsChanged but does not repaint, so the repaint is asked for here.
  connect(this, &DailyFlowChart::colorsChanged, this, [this] { update(); });
}

void DailyFlowChart::setDays(const QVariantList& days) {
  daysVariant_ = days;
  setDayFlows(flowsOf(days));
  emit daysChanged();
}

// A list of another length (another month) starts again from today or its last
// day; the same length keeps the selected day.
void DailyFlowChart::setDayFlows(std::vector<DayFlow> days) {
  const bool reset = !shown_ || days.size() != days_.size();
  days_ = std::move(days);
  shown_ = true;
  if (reset) selected_ = chart::defaultDayIndex(days_, localDateOf(Clock::now()));
  // Sent even when the index stays, because the figures and the date behind it may have changed.
  emit selectedChanged();
  update();
}

int DailyFlowChart::selected() const {
  if (days_.empty()) return 0;
  // The figures, the date and the chips rely on this value to index days_, so it is kept inside
  // the list.
  return std::clamp(selected_, 0, static_cast<int>(days_.size()) - 1);
}

double DailyFlowChart::selectedIncome() const { return days_.empty() ? 0 : static_cast<double>(days_[selected()].income); }
double DailyFlowChart::selectedExpense() const {
  return days_.empty() ? 0 : static_cast<double>(days_[selected()].expense);
}
QString DailyFlowChart::selectedDate() const { return days_.empty() ? QString() : chart::dayText(days_[selected()].day); }

double DailyFlowChart::selectedX() const { return chart::dayX(selected(), static_cast<int>(days_.size()), width()); }
double DailyFlowChart::tipLeft() const { return chart::chipLeft(selectedX(), 64, chart::kTipChipWidth, width()); }
double DailyFlowChart::dateLeft() const { return chart::chipLeft(selectedX(), 28, chart::kDateChipWidth, width()); }

void DailyFlowChart::selectAt(double x) {
  const int n = static_cast<int>(days_.size());
  if (n <= 1) return;
  const int index = chart::dayIndexAt(x, width(), n, selected());
  if (index == selected_) return;
  selected_ = index;
  emit selectedChanged();
  update();
}

void DailyFlowChart::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // Chip and label positions depend on the item's width and height and have no signal of their
  // own.
  if (newGeometry.size() != oldGeometry.size()) emit selectedChanged();
}

void DailyFlowChart::paint(QPainter* painter) {
  const int n = static_cast<int>(days_.size());
  if (n == 0) return;
  painter->setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double top = chart::kTipHeight;
  const double bottom = height() - chart::kDayStrip;
  const double left = chart::kAxisWidth;

  std::int64_t largest = 0;
  for (const DayFlow& day : days_) largest = std::max({largest, day.income, day.expense});
  const std::int64_t peak = largest > 0 ? chart::nicePeak(largest) : 1;
  // With no positive figure there is no scale, so the baseline moves to mid-height and the grid,
  // both lines and the labels fall onto it. Otherwise, at the implicit height of 212, top is 52
  // and bottom 176, and half the peak lands at 114.
  const double baseline = largest > 0 ? bottom : (top + bottom) / 2;
  const auto yOf = [&](std::int64_t value) {
    if (largest == 0) return baseline;
    return bottom - (bottom - top) * static_cast<double>(value) / static_cast<double>(peak);
  };
  const auto gridY = [&](double fraction) { return largest == 0 ? baseline : bottom - fraction * (bottom - top); };

  QFont font(fontFamily_);
  font.setPixelSize(10);
  painter->setFont(font);
  const QFontMetricsF metrics(font);
  const double fractions[] = {1.0, 0.5, 0.0};
  for (double f : fractions) {
    painter->setPen(QPen(gridColor_, 1));
    painter->drawLine(QPointF(left, gridY(f)), QPointF(w, gridY(f)));
  }
  painter->setPen(QPen(kAccent, 1.2));
  painter->drawLine(QPointF(left, baseline), QPointF(w, baseline));
  painter->setPen(labelColor_);
  for (double f : fractions) {
    const std::int64_t value = largest == 0 ? 0 : std::llround(f * static_cast<double>(peak));
    const QString text = chart::axisLabel(value, languageCode_);
    // drawText takes the text's baseline; going half the height up and the ascent down centres the
    // label on its grid line.
    painter->drawText(QPointF(0, gridY(f) - metrics.height() / 2 + metrics.ascent()), text);
  }

  const auto line = [&](auto valueOf, QColor color) {
    QPolygonF points;
    for (int i = 0; i < n; ++i) points << QPointF(chart::dayX(i, n, w), yOf(valueOf(days_[i])));
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(points);
  };
  line([](const DayFlow& d) { return d.income; }, kIncome);
  QColor expense = kExpense;
  expense.setAlphaF(0.85f);
  line([](const DayFlow& d) { return d.expense; }, expense);

  // Drawn last so that the marker lies over both lines. The white disc and its ring sit on the
  // baseline, not on the day's figures.
  const double x = selectedX();
  QColor selection = lineColor_;
  selection.setAlphaF(0.45f);
  painter->setPen(QPen(selection, 1));
  painter->drawLine(QPointF(x, top), QPointF(x, bottom + 10));
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::white);
  painter->drawEllipse(QPointF(x, baseline), 5, 5);
  painter->setPen(QPen(kAccent, 2));
  painter->setBrush(Qt::NoBrush);
  painter->drawEllipse(QPointF(x, baseline), 5, 5);
}

QVariantList DailyFlowChart::dayLabels() const {
  const int n = static_cast<int>(days_.size());
  QVariantList labels;
  // labelledDays counts from 1 while dayX and days_ count from 0, hence the minus one below.
  for (int position : chart::labelledDays(n, selected())) {
    labels << QVariantMap{{QStringLiteral("x"), chart::dayX(position - 1, n, width())},
                          {QStringLiteral("text"), chart::dayText(days_[position - 1].day)}};
  }
  return labels;
}

double DailyFlowChart::dayLabelTop() const { return height() - chart::kDayStrip + 14; }

}  // namespace voma
