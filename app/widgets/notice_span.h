#pragma once
// Where a window's notices lie across its top: clear of the actions of the bars
// beneath them (back, close, Save), so that a notice saying why a save failed
// never takes the tap that tries again, nor covers the rows below the bar.
#include <vector>

class QQuickItem;

namespace voma {

struct NoticeSpan {
  double left = 0;
  double width = 0;
};

struct TakenRange {
  double left = 0;
  double right = 0;
};

// Narrower than this a card wraps into a tall column that reaches far over the
// page's first rows; the notices take the whole width instead.
inline constexpr double kNoticeMinWidth = 240;

// The widest stretch of a window `windowWidth` wide that stays 16 from its edges
// and 8 from each taken range; 16 from the edges across the whole width when no
// stretch is at least kNoticeMinWidth wide.
NoticeSpan noticeSpan(double windowWidth, std::vector<TakenRange> taken);

// The ranges across root, in root's coordinates, of the items at or below it
// that are marked `noticesKeepClear`, shown and enabled, and reach into the band
// from root's top down to bandBottom.
std::vector<TakenRange> actionsInBand(QQuickItem* root, double bandBottom);

}  // namespace voma
