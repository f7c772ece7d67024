/*
 * Queues jobs per book through a table of each book's last completion signal: a job waits on the
 * signal it replaces and completes its own when done.
 */
#include "domain/sync/sync_book_gate.h"

#include <map>

namespace voma::sync_gate_detail {
namespace {

std::map<std::string, std::shared_ptr<Completer>>& gates() {
  static std::map<std::string, std::shared_ptr<Completer>> table;
  return table;
}

Completer completed() {
  Completer done;
  done.complete();
  return done;
}

}  // namespace

Turn takeTurn(const std::string& bookId) {
  auto& table = gates();
  auto mine = std::make_shared<Completer>();
  const auto it = table.find(bookId);
  Turn turn{it == table.end() ? completed() : *it->second, mine};
  table[bookId] = mine;
  return turn;
}

void endTurn(const std::string& bookId, const std::shared_ptr<Completer>& mine) {
  auto& table = gates();
  const auto it = table.find(bookId);
  // If B queued behind A, the entry is already B's, and A's end must leave it so that a third job
  // waits for B.
  if (it != table.end() && it->second == mine) table.erase(it);
  // Completed last: the next job resumes inside this call.
  mine->complete();
}

}  // namespace voma::sync_gate_detail
