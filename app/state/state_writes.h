#pragma once
// The state's ordered writes: one chain each for the catalog, the outbox and the
// entries' rows, one per book for its set-up, and the other writes the next flush
// waits for. A failed write is reported and never stops the writes behind it.
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "state/pending.h"
#include "state/write_chain.h"

namespace voma {

class StateWrites {
 public:
  using Work = std::function<QCoro::Task<>()>;
  using Report = std::function<void(const QString& what, const QString& error)>;

  // Writes start only while the owner's lifetime lasts; failures go to report.
  StateWrites(Lifetime& lifetime, Report report) : lifetime_(lifetime), report_(std::move(report)) {}

  // The catalog and the outbox are stored as they are when their write runs:
  // calls made while one waits to begin join it, so a burst ends in one write.
  Pending catalog(Work work) { return joined(catalog_, QStringLiteral("catalog"), std::move(work)); }
  Pending outbox(Work work) { return joined(outbox_, QStringLiteral("outbox"), std::move(work)); }
  // Rows of entries, in request order.
  Pending entries(const QString& what, Work work) { return reported(entries_, what, std::move(work)); }
  Pending entriesTail() const { return entries_.tail(); }
  // The book's set-up; its last write is kept per book until the book is dropped.
  Pending book(const std::string& bookId, Work work);
  std::map<std::string, Pending>& lastBookWrites() { return lastBookWrites_; }
  // A document settlement goes with the entries; the book's next set-up write waits for it.
  Pending settlement(const std::string& bookId, Work work);
  std::optional<Pending> settlementOf(const std::string& bookId) const;
  // The book's local data is gone: its chains start afresh.
  void forgetBook(const std::string& bookId);

  // A write whose failure is reported elsewhere and which the next flush waits for.
  void track(const Pending& write);
  // Every write queued or tracked so far.
  std::vector<Pending> outstanding();

 private:
  struct JoinedChain {
    WriteChain chain;
    std::optional<Pending> waiting;  // a queued write that has not begun
  };
  Pending reported(WriteChain& chain, const QString& what, Work work);
  Pending joined(JoinedChain& joined, const QString& what, Work work);

  Lifetime& lifetime_;
  Report report_;
  JoinedChain catalog_;
  JoinedChain outbox_;
  WriteChain entries_;
  std::map<std::string, WriteChain> bookChains_;
  std::map<std::string, Pending> lastBookWrites_;
  std::map<std::string, Pending> settlements_;
  std::vector<Pending> tracked_;
};

}  // namespace voma
