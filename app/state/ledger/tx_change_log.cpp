/*
 * Stamps each entry change with the notification count at that time and keeps the latest sixteen,
 * so that since() can prove from stamps and list sizes that nothing else happened after a mark.
 */
#include "state/ledger/tx_change_log.h"

namespace voma {
namespace {

// More changes than this between two readings are read again in full anyway.
constexpr std::size_t kMostNoted = 16;

}  // namespace

void TxChangeLog::note(const TxChange& change, std::size_t sizeBefore) {
  // An edit has both sides and keeps the size. From 2, a post gives 3 and a delete 1.
  std::size_t sizeAfter = sizeBefore;
  if (!change.before) ++sizeAfter;
  if (!change.after && sizeAfter > 0) --sizeAfter;
  noted_.push_back({change, sizeBefore, sizeAfter, notified_});
  if (noted_.size() > kMostNoted) {
    // A dropped stamp of 0 came before notification 1, so mark 0 is refused from then on and mark
    // 1 is not.
    droppedBefore_ = noted_.front().notified + 1;
    noted_.pop_front();
  }
}

std::optional<std::vector<const TxChange*>> TxChangeLog::since(std::uint64_t mark, std::size_t sizeAtMark,
                                                               std::size_t sizeNow) const {
  if (mark > notified_ || notified_ - mark > noted_.size()) return std::nullopt;
  const std::size_t count = notified_ - mark;
  // A second change before one of those notifications would be left out.
  const bool earlierOnesBefore = count == noted_.size() ? droppedBefore_ <= mark
                                                        : noted_[noted_.size() - count - 1].notified < mark;
  if (!earlierOnesBefore) return std::nullopt;
  // The pointers lead into noted_, so each holds only until a later note() drops its change.
  std::vector<const TxChange*> changes;
  changes.reserve(count);
  std::uint64_t expected = mark;
  std::size_t size = sizeAtMark;
  for (auto noted = noted_.end() - static_cast<std::ptrdiff_t>(count); noted != noted_.end(); ++noted, ++expected) {
    if (noted->notified != expected || noted->sizeBefore != size) return std::nullopt;
    size = noted->sizeAfter;
    changes.push_back(&noted->change);
  }
  if (size != sizeNow) return std::nullopt;
  return changes;
}

}  // namespace voma
