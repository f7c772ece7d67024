#pragma once
// The painted body of the daily flow chart: grid, baseline, the income and expense
// lines and the selected day's marker; where the day labels go. A tap or a horizontal drag
// moves the selection; the chips above it stand where `tipLeft` and `dateLeft` say.
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/figures/dashboard.h"

namespace voma {

class DailyFlowChart : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // One map per day of the month: year, month, day, income, expense (minor units).
  Q_PROPERTY(QVariantList days READ days WRITE setDays NOTIFY daysChanged)
  Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
  Q_PROPERTY(QColor gridColor MEMBER gridColor_ NOTIFY colorsChanged)
  Q_PROPERTY(QColor labelColor MEMBER labelColor_ NOTIFY colorsChanged)
  Q_PROPERTY(QColor lineColor MEMBER lineColor_ NOTIFY colorsChanged)
  Q_PROPERTY(QString languageCode MEMBER languageCode_ NOTIFY colorsChanged)
  Q_PROPERTY(QString fontFamily MEMBER fontFamily_ NOTIFY colorsChanged)
  // The selected day: its figures, its "MM.dd" and where its chips stand.
  Q_PROPERTY(double selectedIncome READ selectedIncome NOTIFY selectedChanged)
  Q_PROPERTY(double selectedExpense READ selectedExpense NOTIFY selectedChanged)
  Q_PROPERTY(QString selectedDate READ selectedDate NOTIFY selectedChanged)
  Q_PROPERTY(double tipLeft READ tipLeft NOTIFY selectedChanged)
  Q_PROPERTY(double dateLeft READ dateLeft NOTIFY selectedChanged)
  // The dates under the axis, each {x: its day's position, text: "MM.dd"}: the
  // card centres each on its day, reaching past the chart's edges where it must.
  Q_PROPERTY(QVariantList dayLabels READ dayLabels NOTIFY selectedChanged)
  Q_PROPERTY(double dayLabelTop READ dayLabelTop NOTIFY selectedChanged)

 public:
  explicit DailyFlowChart(QQuickItem* parent = nullptr);

  QVariantList days() const { return daysVariant_; }
  void setDays(const QVariantList& days);
  // Tests and benchmarks hand the days over directly.
  void setDayFlows(std::vector<DayFlow> days);
  int selected() const;
  double selectedIncome() const;
  double selectedExpense() const;
  QString selectedDate() const;
  double tipLeft() const;
  double dateLeft() const;
  QVariantList dayLabels() const;
  double dayLabelTop() const;

  // A pointer at x inside the chart picks the nearest day.
  Q_INVOKABLE void selectAt(double x);

  void paint(QPainter* painter) override;

 signals:
  void daysChanged();
  void selectedChanged();
  void colorsChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  double selectedX() const;

  std::vector<DayFlow> days_;
  QVariantList daysVariant_;
  int selected_ = 0;
  bool shown_ = false;
  QColor gridColor_ = QColor(0xE6, 0xE0, 0xD6);
  QColor labelColor_ = QColor(0x8A, 0x84, 0x7C);
  QColor lineColor_ = QColor(0x1F, 0x1A, 0x14);
  QString languageCode_ = QStringLiteral("en");
  QString fontFamily_;
};

}  // namespace voma
