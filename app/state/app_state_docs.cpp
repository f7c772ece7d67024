// The approval documents as the core reaches them: the ledger's route to the
// desk, the inbox badge, and the writes a settlement shares with the entries.
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_inbox.h"
#include "state/docs/doc_submission.h"

namespace voma {

std::optional<BookDoc> AppState::submitDoc(const DocSubmission& submission) { return docDesk_->submitDoc(submission); }

int AppState::currentInboxCount() const { return inbox_->inboxCount(currentBookId); }

int AppState::inboxCountOf(const QString& bookId) const { return inbox_->inboxCount(bookId.toStdString()); }

void AppState::startInboxRecount() {
  startTask_([this](LifeWatch) { return inbox_->refreshInboxCounts(); });
}

std::optional<Pending> AppState::lastConfigWrite(const std::string& bookId) const {
  const auto tail = persistTail_.find(bookId);
  if (tail == persistTail_.end()) return std::nullopt;
  return tail->second;
}

Pending AppState::queueSettlement(const std::string& bookId, std::function<QCoro::Task<>()> work) {
  const Pending write = enqueueReported_(txChain_, QStringLiteral("document settlement"), std::move(work));
  settleWrites_.insert_or_assign(bookId, write);
  return write;
}

}  // namespace voma
