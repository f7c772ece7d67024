// The approval documents as the core reaches them: the ledger's route to the
// desk, the inbox badge, and the writes a settlement shares with the entries.
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_inbox.h"
#include "state/docs/doc_submission.h"

namespace voma {

std::optional<BookDoc> AppState::submitDoc(const DocSubmission& submission) { return docDesk_->submitDoc(submission); }

void AppState::startInboxRecount() {
  startTask_([this](LifeWatch) { return inbox_->refreshInboxCounts(); });
}

}  // namespace voma
