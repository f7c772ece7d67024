#include "state/transfer/book_entries_copy.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box_worker.h"
#include "state/state_core.h"

namespace voma {
namespace {

constexpr int kStarts = 4;
constexpr qint64 kSliceMs = 6;
constexpr std::size_t kStride = 256;  // entries copied between two looks at the clock

// The entry list as a copy began: any change since shows in one of these.
struct ListMark {
  std::uint64_t notifications;
  const Tx* data;
  std::size_t size;

  static ListMark of(const StateCore& core) {
    const std::vector<Tx>& live = core.rows().transactions;
    return {core.notifications(), live.data(), live.size()};
  }
  bool operator==(const ListMark&) const = default;
};

}  // namespace

QCoro::Task<std::vector<Tx>> copyBookEntries(const StateCore& core, std::string bookId, LifeWatch alive) {
  for (int start = 1;; ++start) {
    const bool sliced = start < kStarts;
    const ListMark mark = ListMark::of(core);
    const std::vector<Tx>& live = core.rows().transactions;
    std::vector<Tx> copy;
    copy.reserve(static_cast<std::size_t>(
        std::count_if(live.begin(), live.end(), [&](const Tx& tx) { return tx.bookId == bookId; })));
    QElapsedTimer stopwatch;
    stopwatch.start();
    bool whole = true;
    for (std::size_t from = 0; from < mark.size; from += kStride) {
      if (sliced && stopwatch.elapsed() > kSliceMs) {
        co_await yieldToEventLoop();
        alive.check();
        stopwatch.restart();
        whole = ListMark::of(core) == mark;
        if (!whole) break;
      }
      const std::size_t end = std::min(mark.size, from + kStride);
      std::copy_if(live.begin() + static_cast<std::ptrdiff_t>(from), live.begin() + static_cast<std::ptrdiff_t>(end),
                   std::back_inserter(copy), [&](const Tx& tx) { return tx.bookId == bookId; });
    }
    if (whole) co_return copy;
    // A copy that fell behind a change is let go where it costs no frame.
    releaseOnWorker(std::make_shared<std::vector<Tx>>(std::move(copy)));
  }
}

}  // namespace voma
