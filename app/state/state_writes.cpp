/*
 * Queues the state's writes on ordered chains and hands callers a Pending to wait on. Work goes
 * through reported(), which reports a failure and throws it on; joined() adds the merging of
 * bursts. Last writes per book and tracked ones are remembered, so that outstanding() can tell a
 * flush what to wait for.
 */
#include "state/state_writes.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <algorithm>
#include <chrono>
#include <exception>

namespace voma {
namespace {

QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

Pending StateWrites::reported(WriteChain& chain, const QString& what, Work work) {
  return chain.enqueue([this, alive = lifetime_.watch(), what, work = std::move(work)]() -> QCoro::Task<> {
    // Queued behind earlier writes, this may start after the owner is gone.
    alive.check();
    std::exception_ptr error;
    try {
      co_await work();
    } catch (...) {
      error = std::current_exception();
    }
    // The owner may have gone while the work ran, and report_ is reached through it.
    alive.check();
    if (!error) co_return;
    const QString text = errorText(error);
    qWarning().noquote() << "voma write:" << what << "failed:" << text;
    report_(what, text);
    std::rethrow_exception(error);
  });
}

Pending StateWrites::joined(JoinedChain& joined, const QString& what, Work work) {
  std::optional<Pending>& waiting = joined.waiting;
  // The later caller's work is dropped: three calls before the start share one write, which runs
  // the first one's work.
  if (waiting && !waiting->isDone()) return *waiting;
  const LifeWatch alive = lifetime_.watch();
  Pending write = reported(joined.chain, what, [alive, &waiting, work = std::move(work)]() -> QCoro::Task<> {
    // One turn of the event loop lets the rest of a burst join.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    alive.check();
    // Cleared before the work begins: a call made while it runs may bring a change the work has
    // already passed, so it must queue its own write.
    waiting.reset();
    co_await work();
  });
  if (!write.isDone()) waiting = write;
  return write;
}

Pending StateWrites::book(const std::string& bookId, Work work) {
  const Pending write =
      reported(bookChains_[bookId], QStringLiteral("book %1").arg(QString::fromStdString(bookId)), std::move(work));
  lastBookWrites_.insert_or_assign(bookId, write);
  return write;
}

Pending StateWrites::settlement(const std::string& bookId, Work work) {
  const Pending write = reported(entries_, QStringLiteral("document settlement"), std::move(work));
  settlements_.insert_or_assign(bookId, write);
  return write;
}

std::optional<Pending> StateWrites::settlementOf(const std::string& bookId) const {
  const auto found = settlements_.find(bookId);
  if (found == settlements_.end()) return std::nullopt;
  return found->second;
}

void StateWrites::forgetBook(const std::string& bookId) {
  bookChains_.erase(bookId);
  settlements_.erase(bookId);
}

void StateWrites::track(const Pending& write) {
  // Finished writes go first, so the list holds no more than the unfinished ones.
  std::erase_if(tracked_, [](const Pending& each) { return each.isDone(); });
  if (!write.isDone()) tracked_.push_back(write);
}

std::vector<Pending> StateWrites::outstanding() {
  std::erase_if(tracked_, [](const Pending& each) { return each.isDone(); });
  std::vector<Pending> all = tracked_;
  // The tail stands for the whole chain, settlements included.
  all.push_back(entries_.tail());
  all.push_back(outbox_.chain.tail());
  all.push_back(catalog_.chain.tail());
  for (const auto& [bookId, write] : lastBookWrites_) all.push_back(write);
  return all;
}

}  // namespace voma
