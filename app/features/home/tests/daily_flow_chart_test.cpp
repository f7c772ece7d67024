// The painted daily chart: drawn into an image, the baseline and the marker of the
// selected day stand where they belong; taps move the selection day by day.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "features/home/daily_flow_chart.h"

namespace voma {
namespace {

using namespace std::chrono;

class DailyFlowChartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "daily_flow_chart_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Days of March 2020 (a past month: its last day is selected first).
  static std::vector<DayFlow> march(std::int64_t income, std::int64_t expense) {
    std::vector<DayFlow> days;
    for (unsigned d = 1; d <= 31; ++d) days.push_back({2020y / March / day{d}, income, expense});
    return days;
  }

  QImage paint() {
    QImage image(static_cast<int>(chart.width()), static_cast<int>(chart.height()), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    chart.paint(&painter);
    return image;
  }

  static bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  }

  DailyFlowChart chart;
};

const QColor kAccent(0xC8, 0x92, 0x4A);

TEST_F(DailyFlowChartTest, BaselineAtTheBottomAndTheMarkerOnTheSelectedDay) {
  chart.setSize(QSizeF(340, 212));  // one day every 10 px from x = 40
  chart.setDayFlows(march(100000, 50000));
  EXPECT_EQ(chart.selected(), 30) << "a past month selects its last day";
  chart.selectAt(140);
  ASSERT_EQ(chart.selected(), 10);
  const QImage image = paint();
  EXPECT_TRUE(near(image.pixelColor(205, 176), kAccent)) << "the baseline on the plot's bottom edge";
  EXPECT_TRUE(near(image.pixelColor(140, 176), Qt::white)) << "the marker's white middle on the baseline";
  EXPECT_TRUE(near(image.pixelColor(145, 176), kAccent)) << "its accent ring";
  EXPECT_FALSE(near(image.pixelColor(205, 114), kAccent)) << "no line through the middle";
  EXPECT_EQ(chart.selectedDate(), "03.11");
  EXPECT_EQ(chart.tipLeft(), 140 - 64);
  EXPECT_EQ(chart.dateLeft(), 140 - 28);
}

// Every day label stands centred on its day, the last one too, even though half
// of it then reaches past the chart's right edge: pushed back inside, it ran into
// the label before it on a narrow window.
TEST_F(DailyFlowChartTest, DayLabelsAreCentredOnTheirDaysUpToTheLastDay) {
  chart.setSize(QSizeF(340, 212));  // one day every 10 px from x = 40
  chart.setDayFlows(march(100000, 50000));
  chart.selectAt(140);  // day 11, which no label stands for
  const QVariantList labels = chart.dayLabels();
  ASSERT_EQ(labels.size(), 11) << "days 1, 4, …, 31";
  for (int i = 0; i < labels.size(); ++i) {
    const QVariantMap label = labels[i].toMap();
    const int day = 1 + 3 * i;
    EXPECT_DOUBLE_EQ(label.value("x").toDouble(), 40 + 10 * (day - 1)) << day;
    EXPECT_EQ(label.value("text").toString(), QStringLiteral("03.%1").arg(day, 2, 10, QLatin1Char('0')));
  }
  EXPECT_DOUBLE_EQ(labels.last().toMap().value("x").toDouble(), 340) << "the last day stands on the right edge";
  EXPECT_DOUBLE_EQ(chart.dayLabelTop(), 176 + 14);
}

TEST_F(DailyFlowChartTest, AnEmptyMonthLiesOnTheMiddleLine) {
  chart.setSize(QSizeF(340, 212));
  chart.setDayFlows(march(0, 0));
  chart.selectAt(140);
  const QImage image = paint();
  // The flat lines lie on the baseline in the middle of the plot; nothing at the bottom.
  EXPECT_TRUE(near(image.pixelColor(205, 114), QColor(0x4B, 0xB8, 0xB2), 60)) << "the expense line on the middle";
  EXPECT_TRUE(near(image.pixelColor(140, 114), Qt::white)) << "the marker on the middle line";
  EXPECT_EQ(image.pixelColor(205, 176), QColor(Qt::black));
}

TEST_F(DailyFlowChartTest, TapsAndDragsMoveTheSelectionAndAnotherMonthResetsIt) {
  chart.setSize(QSizeF(340, 212));
  chart.setDayFlows(march(100, 0));
  QSignalSpy moved(&chart, &DailyFlowChart::selectedChanged);
  chart.selectAt(10);
  EXPECT_EQ(chart.selected(), 0) << "left of the plot: the first day";
  chart.selectAt(44);
  EXPECT_EQ(moved.count(), 1) << "within half a day's spacing nothing changes";
  chart.selectAt(45);
  EXPECT_EQ(chart.selected(), 1);
  chart.selectAt(340);
  EXPECT_EQ(chart.selected(), 30);
  chart.selectAt(100);
  chart.setDayFlows(march(999, 5));
  EXPECT_EQ(chart.selected(), 6) << "new figures of a month as long keep the day";
  auto february = march(1, 1);
  february.resize(29);
  chart.setDayFlows(february);
  EXPECT_EQ(chart.selected(), 28) << "a month of another length starts again from its last day";
}

}  // namespace
}  // namespace voma
