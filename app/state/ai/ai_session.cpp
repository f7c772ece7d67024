/*
 * Runs a chat with a language model about one book: a text and an optional file become a prompt,
 * the answer becomes drafts on a board, and a confirmed draft becomes a ledger entry or a
 * submitted document. send checks and reads the key, then exchange prepares the file, asks and
 * parses; a round number lets a cancelled answer be dropped. Both ways of confirming go through
 * post, while posting_ keeps one draft from being posted twice at once. The session can be
 * destroyed during a wait, so members are touched afterwards only once a QPointer shows it still
 * exists.
 */
#include "state/ai/ai_session.h"

#include <QPointer>
#include <algorithm>
#include <chrono>

#include "domain/access/doc_route.h"
#include "domain/ai/ai_bundle.h"
#include "domain/ai/ai_files.h"
#include "domain/ai/ai_key_store.h"
#include "domain/ai/ai_prompt.h"
#include "domain/ai/ai_reply.h"
#include "domain/common/white_space.h"
#include "domain/sync/on_worker.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/state_core.h"
#include "state/user_choices.h"

namespace voma {
namespace {

// Gives a copy of the first item with this id. A missing id and an id that matches nothing both
// give none, so a pin whose account or category is no longer offered simply goes unnamed in the
// prompt.
template <class T>
std::optional<T> named(const std::vector<T>& items, const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  for (const T& item : items) {
    if (item.id == *id) return item;
  }
  return std::nullopt;
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void erase(std::vector<std::string>& ids, const std::string& id) { std::erase(ids, id); }

}  // namespace

// The book is fixed here for the session's whole life; acceptFile, post and leaveIfBookChanged
// compare it with the book open at their time.
AiSession::AiSession(AiSessionParts parts, AiCompleter completer, QObject* parent)
    : QObject(parent), parts_(parts), completer_(std::move(completer)), bookId_(parts.core.rows().currentBookId) {
  AiTurn welcome;
  welcome.line = AiTurnLine::welcome;
  welcome.speaker = parts_.choices.aiSettings().active;
  // Added directly rather than through append, whose signal nobody can be connected to during
  // construction.
  turns_.push_back(std::move(welcome));
}

AiSession::~AiSession() = default;

// The pointer leads into the board's own list, so it must not be kept across a wait: new drafts or
// closing can change that list.
const AiDraft* AiSession::draft(const std::string& id) const {
  for (const AiDraft& one : board_.drafts) {
    if (one.id == id) return &one;
  }
  return nullptr;
}

std::vector<Account> AiSession::accounts() const {
  std::vector<Account> shown;
  for (Account& account : parts_.members.visibleAccountsOf(bookId_)) {
    if (!account.hidden) shown.push_back(std::move(account));
  }
  return shown;
}

std::vector<Category> AiSession::categories() const {
  std::vector<Category> leaves;
  for (const Category& category : parts_.core.rows().categories) {
    if (category.bookId == bookId_ && !category.isParent) leaves.push_back(category);
  }
  return leaves;
}

// The index is cast straight to the kind, so the names must stand in the same order as the
// enumerators; a kind without a name would never be offered.
std::vector<BookDocKind> AiSession::kinds() const {
  std::vector<BookDocKind> allowed;
  for (std::size_t i = 0; i < kBookDocKindNames.size(); ++i) {
    const auto kind = static_cast<BookDocKind>(i);
    if (parts_.docs.canApply(kind)) allowed.push_back(kind);
  }
  return allowed;
}

// --- pins ---

bool AiSession::categoryFits(const Category& category, std::optional<BookDocKind> kind) {
  if (!kind) return category.type == TxType::expense || category.type == TxType::income;
  // These three kinds are recorded without a category: post drops it for a transfer and does not
  // pass one on for the other two.
  if (*kind == BookDocKind::transfer || *kind == BookDocKind::advance || *kind == BookDocKind::collect) return false;
  return category.type == txTypeOfDoc(*kind);
}

std::vector<Category> AiSession::pinnableCategories() const {
  std::vector<Category> fitting;
  for (Category& category : categories()) {
    if (categoryFits(category, pinKind_)) fitting.push_back(std::move(category));
  }
  return fitting;
}

void AiSession::pinKind(std::optional<BookDocKind> kind) {
  pinKind_ = kind;
  // The new kind must already be set, because pinnableCategories filters by it. A pinned expense
  // category survives a change to the expense kind but is dropped by a change to transfer.
  if (pinCategoryId_ && !named(pinnableCategories(), pinCategoryId_)) pinCategoryId_.reset();
  emit changed();
}

void AiSession::pinCategory(std::optional<std::string> id) {
  pinCategoryId_ = std::move(id);
  emit changed();
}

void AiSession::pinAccount(std::optional<std::string> id) {
  pinAccountId_ = std::move(id);
  emit changed();
}

// --- the held file ---

AiHoldAnswer AiSession::hold(std::string name, std::string bytes) {
  // A file of exactly the limit is still accepted. One that is too large leaves a file held
  // earlier in place, while an accepted one replaces it.
  if (bytes.size() > kAiHeldFileLimit) return AiHoldAnswer::tooLarge;
  held_ = AiHeldFile{std::move(name), std::move(bytes)};
  emit changed();
  return AiHoldAnswer::held;
}

void AiSession::dropHeld() {
  held_.reset();
  emit changed();
}

AiIntake AiSession::acceptFile(std::string name, std::string bytes) {
  // Unlike hold, this does not replace a file already held. In these cases the session takes
  // nothing and changes nothing, and the caller is told so.
  if (closed_ || held_ || sending_ || parts_.core.rows().currentBookId != bookId_) return AiIntake::kept;
  return hold(std::move(name), std::move(bytes)) == AiHoldAnswer::held ? AiIntake::taken : AiIntake::tooLarge;
}

// --- sending ---

void AiSession::append(AiTurn turn) {
  turns_.push_back(std::move(turn));
  emit changed();
}

void AiSession::fail(std::string message, AiTurnLine line) {
  AiTurn turn;
  turn.kind = AiTurnKind::error;
  turn.line = line;
  turn.text = std::move(message);
  append(std::move(turn));
}

QCoro::Task<AiSendStart> AiSession::send(std::string text) {
  text = std::string(trimWhiteSpace(text));
  // A held file is enough to send without any text; only white space and no file is ignored.
  if (closed_ || sending_ || (text.empty() && !held_)) co_return AiSendStart::ignored;
  const std::optional<AiVendor> vendor = parts_.choices.aiSettings().active;
  if (!vendor) co_return AiSendStart::noModel;
  QPointer<AiSession> self(this);
  const std::optional<std::string> key = co_await parts_.choices.aiVendorKey(*vendor);
  // The session may have been destroyed or closed while the key was read. The pointer is tested
  // first, since closed_ is itself a member.
  if (!self || closed_) co_return AiSendStart::ignored;
  if (!key || trimWhiteSpace(*key).empty()) co_return AiSendStart::noModel;
  if (sending_) co_return AiSendStart::ignored;  // another send started while the key was read

  // Nothing waits between the last test of sending_ and this line, so two sends that were both
  // reading the key cannot both get past it.
  sending_ = true;
  // Each send and each cancel takes a new number. If a send runs as round 1 and is cancelled, the
  // count becomes 2, and the late answer of round 1 no longer matches; the next send is round 3.
  const int round = ++sendRound_;
  AiTurn turn;
  turn.kind = AiTurnKind::user;
  turn.text = text;
  // The file is taken only now that nothing can refuse the send, so an attempt without a model or
  // key leaves it held. Once taken, it does not go along with the next message.
  std::optional<AiHeldFile> held = std::exchange(held_, std::nullopt);
  if (held && aiImageFile(held->name)) {
    turn.imageBytes = held->bytes;
  } else if (held) {
    turn.fileName = held->name;
    turn.fileBytes = held->bytes;
  }
  append(std::move(turn));
  emit sendStarted();
  co_await exchange(std::move(text), std::move(held), *vendor, *key, round);
  if (!self || round != sendRound_) co_return AiSendStart::sent;  // gone, or cancelled
  // Only the round still running may clear this. A cancelled one has returned above, as the flag
  // may by then belong to a newer send.
  sending_ = false;
  if (!closed_) emit changed();
  co_return AiSendStart::sent;
}

// The request itself is not stopped; raising the round makes its answer be dropped when it
// arrives. The user's message stays in the chat.
void AiSession::cancelSend() {
  if (closed_ || !sending_) return;
  ++sendRound_;
  sending_ = false;
  emit changed();
}

// Failures derived from std::exception end here as a turn in the chat, so send answers "sent" for
// them as well.
QCoro::Task<> AiSession::exchange(std::string text, std::optional<AiHeldFile> heldFile, AiVendor vendor,
                                  std::string key, int round) {
  QPointer<AiSession> self(this);
  try {
    // A workbook's text takes a while to read out of its archive: never on the UI
    // thread. The worker shares the held bytes rather than copying 8 MiB.
    const auto file = std::make_shared<const std::optional<AiHeldFile>>(std::move(heldFile));
    QCoro::Task<std::optional<AiPrepared>> preparing =
        onWorker<std::optional<AiPrepared>>([vendor, file] { return prepareAiFile(vendor, *file); });
    const std::optional<AiPrepared> prepared = co_await std::move(preparing);
    if (!self || !current(round)) co_return;
    const std::optional<AiHeldFile>& held = *file;
    // No result means the file could not be read. The turn then carries a fixed line instead of a
    // message, and the model is not asked.
    if (!prepared) {
      fail({}, AiTurnLine::cannotOpen);
      co_return;
    }
    if (prepared->sheetCut) {
      AiTurn note;
      note.line = AiTurnLine::sheetCut;
      append(std::move(note));
    }
    // One moment serves the prompt, the reading of the user's words and the parsing, so a relative
    // day means the same in all three even if midnight passes while the model answers.
    const TimePoint now = Clock::now();
    const std::string baseCurrency = parts_.core.baseCurrencyOf(parts_.core.rows().currentBookId);
    AiPromptInput prompt;
    prompt.accounts = accounts();
    prompt.baseCurrency = baseCurrency;
    prompt.categories = categories();
    prompt.kinds = kinds();
    prompt.now = now;
    if (const auto account = named(prompt.accounts, pinAccountId_)) prompt.pinnedAccountName = account->name;
    if (const auto category = named(prompt.categories, pinCategoryId_)) prompt.pinnedCategoryName = category->name;
    prompt.pinnedKind = pinKind_;
    prompt.sheetText = prepared->sheetText;
    prompt.sheetCut = prepared->sheetCut;
    prompt.userText = text;

    AiOutbound outbound{buildAiPrompt(prompt), prepared->fileName, prepared->fileMime, prepared->fileBytes};
    const AiVendorPrefs prefs = parts_.choices.aiSettings().prefsFor(vendor);
    // Called apart from the co_await, where its by-value arguments would be destroyed twice.
    QCoro::Task<std::string> asking = completer_(key, std::move(outbound), prefs, vendor);
    const std::string answer = co_await std::move(asking);
    if (!self || !current(round)) co_return;

    // The kinds, categories and accounts come from the prompt instead of being read anew, so the
    // answer is judged against the very lists the model was shown, whatever changed during the
    // wait.
    AiParseRequest request;
    request.replyText = answer;
    request.utterance = readAiUtterance(text, baseCurrency, now);
    request.kinds = prompt.kinds;
    request.categories = prompt.categories;
    request.accounts = prompt.accounts;
    request.baseCurrency = baseCurrency;
    request.now = now;
    request.pinnedKind = pinKind_;
    request.pinnedCategoryId = pinCategoryId_;
    request.pinnedAccountId = pinAccountId_;
    request.requestId = "ai-" + std::to_string(now.time_since_epoch().count());
    std::vector<AiDraft> drafts = acceptAiModel(request);
    // With a file, all drafts are folded into one that carries the file, so three lines read from
    // one receipt give a single draft to confirm.
    if (held && !drafts.empty()) {
      AiDraft folded = bundleFileDrafts(drafts);
      folded.fileName = held->name;
      folded.fileBytes = std::vector<std::uint8_t>(held->bytes.begin(), held->bytes.end());
      drafts = {std::move(folded)};
    }
    AiTurn reply;
    if (drafts.empty()) {
      reply.line = AiTurnLine::nothingFound;
    } else {
      reply.kind = AiTurnKind::reply;
      for (const AiDraft& one : drafts) reply.draftIds.push_back(one.id);
      // The drafts go on the board before the turn is appended, because append signals the change
      // and a listener may at once look up the ids the turn names.
      board_.addAll(drafts);
    }
    append(std::move(reply));
  } catch (const std::exception& failure) {
    // The client's failures carry the message to show; anything else its own text.
    if (self && current(round)) fail(failure.what());
  }
}

// --- drafts ---

void AiSession::startSelecting(const std::string& id) {
  const AiDraft* one = draft(id);
  if (!one || one->mark != AiDraftMark::open) return;
  selecting_ = true;
  if (!contains(selected_, id)) selected_.push_back(id);
  emit changed();
}

// Works only while selecting. Taking out the last draft leaves selection on with nothing chosen;
// exitSelecting ends it.
void AiSession::toggleSelected(const std::string& id) {
  const AiDraft* one = draft(id);
  if (!selecting_ || !one || one->mark != AiDraftMark::open) return;
  if (contains(selected_, id)) {
    erase(selected_, id);
  } else {
    selected_.push_back(id);
  }
  emit changed();
}

void AiSession::exitSelecting() {
  if (!selecting_ && selected_.empty()) return;
  selecting_ = false;
  selected_.clear();
  emit changed();
}

void AiSession::setMark(const std::string& id, AiDraftMark mark) {
  for (AiDraft& one : board_.drafts) {
    if (one.id == id) one.mark = mark;
  }
  emit changed();
}

// Only sets the mark and posts nothing itself; it is for a draft whose recording has already been
// done by the caller.
void AiSession::markRecorded(const std::string& id, AiPostMark mark) {
  if (closed_ || !draft(id)) return;
  setMark(id, mark == AiPostMark::submitted ? AiDraftMark::submitted : AiDraftMark::posted);
}

QCoro::Task<AiConfirmAnswer> AiSession::confirmOne(std::string id) {
  const AiDraft* one = draft(id);
  if (!one || !one->ready()) co_return AiConfirmAnswer::notReady;
  if (contains(posting_, id)) co_return AiConfirmAnswer::busy;
  // Noted before the first wait, so a second confirmation of this draft meanwhile is answered as
  // busy.
  posting_.push_back(id);
  QPointer<AiSession> self(this);
  Posted posted;
  try {
    // post takes the draft by value, so the copy is made before anything waits and later changes
    // to the board cannot reach it.
    posted = co_await post(*one);
  } catch (const std::exception&) {
    // The draft stays open for another try; nothing more to say.
  }
  if (!self) co_return AiConfirmAnswer::notRecorded;
  // Reached after a failure too, since the exception was swallowed above; otherwise the draft
  // would stay busy and could not be tried again.
  erase(posting_, id);
  if (posted.currencyMismatch) co_return AiConfirmAnswer::currencyMismatch;
  if (!posted.mark || closed_) co_return AiConfirmAnswer::notRecorded;
  setMark(id, *posted.mark);
  co_return AiConfirmAnswer::recorded;
}

QCoro::Task<AiBatchSummary> AiSession::confirmSelected() {
  // The drafts are copied because the board can change while each one is posted. They are posted
  // one after another in the board's order, not in the order they were selected.
  std::vector<AiDraft> batch;
  for (const AiDraft& one : board_.drafts) {
    if (one.mark == AiDraftMark::open && contains(selected_, one.id)) batch.push_back(one);
  }
  QPointer<AiSession> self(this);
  AiBatchSummary summary;
  for (const AiDraft& one : batch) {
    // A skipped draft stays open and is counted among those left.
    if (!one.ready() || contains(posting_, one.id)) continue;
    posting_.push_back(one.id);
    Posted posted;
    try {
      posted = co_await post(one);
    } catch (...) {
      if (self) erase(posting_, one.id);
      throw;  // the rest of the batch is not posted and selection stays on
    }
    if (!self) co_return summary;
    erase(posting_, one.id);
    if (posted.mark && !closed_) {
      setMark(one.id, *posted.mark);
      ++summary.recorded;
    }
  }
  // What was skipped or refused counts as left: of 5 drafts with 1 not ready and 1 refused, 3 are
  // recorded and 2 left. Selection then ends even if some remain.
  summary.left = static_cast<int>(batch.size()) - summary.recorded;
  if (!closed_) exitSelecting();
  co_return summary;
}

// Gives an empty list for a draft without a file name or without bytes, so post can call it for
// any draft.
QCoro::Task<std::vector<TxFile>> AiSession::savedFiles(const AiDraft& draft) {
  if (draft.fileName.empty() || !draft.fileBytes || draft.fileBytes->empty()) co_return {};
  Bytes bytes(draft.fileBytes->begin(), draft.fileBytes->end());
  // Built apart from the co_await, where GCC 12 destroys temporaries twice.
  QCoro::Task<std::optional<TxFile>> saving =
      parts_.ledger.saveTxFile(bookId_, std::move(bytes), aiMime(draft.fileName), draft.fileName);
  const std::optional<TxFile> file = co_await std::move(saving);
  if (!file) co_return {};
  co_return std::vector<TxFile>{*file};
}

QCoro::Task<AiSession::Posted> AiSession::post(AiDraft draft) {
  if (!draft.ready()) co_return Posted{};
  const std::string accountId = draft.accountId.value_or("");
  std::optional<Account> account;
  const Account* found = parts_.core.rows().openBookAccount(accountId);
  // An account the member may not see is treated as not found, so the check below then gets null.
  if (found && parts_.members.canSeeAccount(accountId)) account = *found;
  // Checked before the file is saved, so a draft refused for its currency leaves no stored file
  // behind.
  if (aiDraftDecimalsMismatch(draft, account ? &*account : nullptr)) co_return Posted{std::nullopt, true};
  QPointer<AiSession> self(this);
  std::vector<TxFile> files = co_await savedFiles(draft);
  // Saving the file can take long enough for the session to close or another book to be opened;
  // the draft was made for bookId_, so nothing is recorded then.
  if (!self || closed_ || parts_.core.rows().currentBookId != bookId_) co_return Posted{};

  // Fills in what all document kinds share; the cases below set only the accounts and category
  // that differ. A refused submission gives an empty result, which leaves the draft open.
  const auto submitted = [&](DocSubmission submission) -> Posted {
    submission.amountCents = draft.amountCents;
    submission.files = files;
    submission.happenedAt = draft.happenedAt;
    submission.kind = draft.kind;
    submission.reason = draft.note;
    if (!parts_.docs.submitDoc(submission)) return {};
    return {AiDraftMark::submitted};
  };
  switch (draft.kind) {
    case BookDocKind::reimburse:
      co_return Posted{};
    case BookDocKind::advance: {
      DocSubmission submission;
      submission.toAccountId = draft.accountId;
      co_return submitted(std::move(submission));
    }
    // The draft's account is both where the money comes from and the receivable being settled; its
    // second account receives the money.
    case BookDocKind::collect: {
      DocSubmission submission;
      submission.fromAccountId = draft.accountId;
      submission.toAccountId = draft.toAccountId;
      submission.receivableAccountId = draft.accountId;
      co_return submitted(std::move(submission));
    }
    case BookDocKind::payment: {
      DocSubmission submission;
      submission.fromAccountId = draft.accountId;
      submission.categoryId = draft.categoryId;
      co_return submitted(std::move(submission));
    }
    // These kinds leave the switch and are written as ledger entries below instead of being
    // submitted as documents.
    case BookDocKind::expense:
    case BookDocKind::income:
    case BookDocKind::transfer:
      break;
  }
  TxExtras extras;
  extras.files = std::move(files);
  extras.note = draft.note;
  std::optional<std::string> categoryId = draft.categoryId;
  if (draft.kind == BookDocKind::transfer) {
    extras.toAccountId = draft.toAccountId;
    categoryId.reset();
  }
  const PostTxResult result = parts_.ledger.addTx(draft.accountId.value_or(""), draft.amountCents, categoryId,
                                                    draft.happenedAt, txTypeOfDoc(draft.kind), extras);
  if (result == PostTxResult::posted) co_return Posted{AiDraftMark::posted};
  // A pending entry is marked as submitted, not posted. Any other result falls through to an empty
  // mark, and the draft stays open for another try.
  if (result == PostTxResult::pending) co_return Posted{AiDraftMark::submitted};
  co_return Posted{};
}

// --- closing ---

bool AiSession::leaveIfBookChanged() {
  if (closed_ || parts_.core.rows().currentBookId == bookId_) return false;
  close();
  return true;
}

// Closing is final, as nothing here clears the flag again. It is set before the signal, so a
// listener reacting to it already finds the session closed and a further close does nothing.
void AiSession::close() {
  if (closed_) return;
  closed_ = true;
  board_.discard();
  held_.reset();
  selecting_ = false;
  selected_.clear();
  emit changed();
}

}  // namespace voma
