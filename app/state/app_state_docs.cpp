// The approval documents, as the screens reach them: each call forwards to the
// state's document desk or inbox.
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_inbox.h"
#include "state/user_choices.h"

namespace voma {

std::optional<BookDoc> AppState::submitDoc(const DocSubmission& submission) { return docDesk_->submitDoc(submission); }

std::vector<BookDoc> AppState::docsOf(const std::string& bookId) const { return docDesk_->docsOf(bookId); }
bool AppState::canApply(BookDocKind kind) const { return docDesk_->canApply(kind); }
std::vector<Account> AppState::cashierAccounts(const BookDoc& doc) const { return docDesk_->cashierAccounts(doc); }
std::optional<std::string> AppState::defaultDocFromAccount(const BookDoc& doc) const {
  return docDesk_->defaultDocFromAccount(doc);
}

bool AppState::approveDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note) {
  return docDesk_->approveDoc(docId, files, note);
}
bool AppState::prepareDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note) {
  return docDesk_->prepareDoc(docId, files, note);
}
bool AppState::dunningDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note) {
  return docDesk_->dunningDoc(docId, files, note);
}
bool AppState::cashierDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note,
                          const DocPayment& payment) {
  return docDesk_->cashierDoc(docId, files, note, payment);
}
bool AppState::rejectDoc(const std::string& docId, const std::string& note, const std::vector<TxFile>& files) {
  return docDesk_->rejectDoc(docId, note, files);
}
bool AppState::reviseDoc(const std::string& docId, const DocRevision& revision, const std::vector<TxFile>& files) {
  return docDesk_->reviseDoc(docId, revision, files);
}
bool AppState::voidDoc(const std::string& docId, const std::vector<TxFile>& files) {
  return docDesk_->voidDoc(docId, files);
}
bool AppState::validSettlement(const BookDoc& doc, const std::string& bookId,
                               const std::optional<std::string>& writerDeviceId) const {
  return docDesk_->validSettlement(doc, bookId, writerDeviceId);
}

std::vector<BookDoc> AppState::myInbox() const { return inbox_->myInbox(); }
std::vector<TodoHint> AppState::waitingHints() const { return inbox_->waitingHints(); }
int AppState::inboxCount(const std::string& bookId) const { return inbox_->inboxCount(bookId); }
QCoro::Task<> AppState::refreshInboxCounts() { return inbox_->refreshInboxCounts(); }
void AppState::startInboxRecount() {
  startTask_([this](LifeWatch) { return inbox_->refreshInboxCounts(); });
}
void AppState::noteSyncRound(const std::string& bookId, bool complete) { inbox_->noteSyncRound(bookId, complete); }

std::optional<ReimbursePayee> AppState::reimbursePayee(const std::string& payeeId) const {
  return choices_->reimbursePayee(payeeId);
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
