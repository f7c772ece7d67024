#pragma once
// The per-book exclusive section of the sync client: jobs of one book run one
// after another in the order they were queued, a failing job lets the next one
// run, and jobs of different books do not wait for each other. One table per
// process. Not re-entrant: a job must not queue another job for its own book and
// wait for it.
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>

#include "domain/common/completer.h"

namespace voma {

namespace sync_gate_detail {
// Takes the book's turn: the signal of the job before it (already done when there
// is none) and this job's own signal, now the book's last.
struct Turn {
  Completer before;
  std::shared_ptr<Completer> mine;
};
Turn takeTurn(const std::string& bookId);
// Completes the job's signal and forgets it when no later job queued behind it.
void endTurn(const std::string& bookId, const std::shared_ptr<Completer>& mine);
}  // namespace sync_gate_detail

template <class T>
QCoro::Task<T> exclusiveBook(std::string bookId, std::function<QCoro::Task<T>()> job) {
  sync_gate_detail::Turn turn = sync_gate_detail::takeTurn(bookId);
  co_await turn.before;
  struct EndTurn {
    std::string book;
    std::shared_ptr<Completer> mine;
    ~EndTurn() { sync_gate_detail::endTurn(book, mine); }
  } end{bookId, turn.mine};
  co_return co_await job();
}

}  // namespace voma
