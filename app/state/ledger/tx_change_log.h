#pragma once
// The latest entry changes, each with the notification it came before. A screen
// that built itself from the entries at one notification can follow the few
// changes since instead of reading every entry again; when anything else happened
// in between (a pull, a book switch, a change of names or rights, which notify
// without a noted change), it learns that it must read everything again.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "state/figures/figure_walk.h"

namespace voma {

class TxChangeLog {
 public:
  // One posted, edited or deleted entry, noted just before its notification;
  // `sizeBefore` is the entry list's size before the change.
  void note(const TxChange& change, std::size_t sizeBefore);
  // Every notification, held ones too.
  void noteNotified() { ++notified_; }
  std::uint64_t notified() const { return notified_; }

  // The changes since notification `mark`, oldest first, when each notification
  // since followed exactly one noted change and the entry list's sizes chain from
  // `sizeAtMark` to `sizeNow`; none otherwise.
  std::optional<std::vector<const TxChange*>> since(std::uint64_t mark, std::size_t sizeAtMark,
                                                    std::size_t sizeNow) const;

 private:
  struct Noted {
    TxChange change;
    std::size_t sizeBefore = 0;
    std::size_t sizeAfter = 0;
    std::uint64_t notified = 0;  // the notification it came before
  };
  std::uint64_t notified_ = 0;
  std::deque<Noted> noted_;  // the latest few, oldest first
  std::uint64_t droppedBefore_ = 0;  // every note let go came before this notification
};

}  // namespace voma
