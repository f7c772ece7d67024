/*
 * Finds the free stretch at the top of a window in two steps. One walks the item tree and gathers
 * the horizontal ranges of marked items; the other sweeps those ranges from left to right and
 * keeps the widest gap between them.
 */
#include "widgets/notice_span.h"

#include <QQuickItem>
#include <algorithm>

namespace voma {
namespace {

constexpr double kEdge = 16;
constexpr double kGap = 8;

void collect(QQuickItem* item, QQuickItem* root, double bandBottom, std::vector<TakenRange>& out) {
  // Hidden or disabled, nothing in it takes a tap (a page under a side panel).
  if (!item->isVisible() || !item->isEnabled()) return;
  if (item->property("noticesKeepClear").toBool()) {
    const QRectF box = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
    if (box.top() < bandBottom && box.bottom() > 0) out.push_back({box.left(), box.right()});
    // A marked item stands for its whole subtree, so its children are not visited.
    return;
  }
  for (QQuickItem* child : item->childItems()) collect(child, root, bandBottom, out);
}

}  // namespace

// For width 600 with ranges 0–60 and 500–600, the gap runs from 68 to 492, giving {68, 424}.
NoticeSpan noticeSpan(double windowWidth, std::vector<TakenRange> taken) {
  const NoticeSpan whole{kEdge, std::max(0.0, windowWidth - 2 * kEdge)};
  std::sort(taken.begin(), taken.end(), [](const TakenRange& a, const TakenRange& b) { return a.left < b.left; });
  NoticeSpan best{kEdge, 0};
  double from = kEdge;
  const auto consider = [&](double to) {
    if (to - from > best.width) best = {from, to - from};
  };
  for (const TakenRange& range : taken) {
    consider(std::min(range.left - kGap, windowWidth - kEdge));
    // The maximum keeps the start from moving back when a range lies inside an earlier, longer
    // one.
    from = std::max(from, range.right + kGap);
  }
  consider(windowWidth - kEdge);
  return best.width >= kNoticeMinWidth ? best : whole;
}

std::vector<TakenRange> actionsInBand(QQuickItem* root, double bandBottom) {
  std::vector<TakenRange> taken;
  if (root) collect(root, root, bandBottom, taken);
  return taken;
}

}  // namespace voma
