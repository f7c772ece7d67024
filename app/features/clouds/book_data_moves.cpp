// The ledger data page's two moves: publishing the book to a saved cloud, and
// bringing a cloud book back to this device (cut loose from the cloud when the
// cloud cannot be reached and the user agrees). The files this device lacks are
// checked first; the page asks about them between the steps.
#include <QPointer>

#include "domain/pairing/cloud_address.h"
#include "features/clouds/book_data.h"
#include "features/clouds/book_data_texts.h"
#include "features/clouds/saved_cloud_views.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/transfer/attachment_checks.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/saved_clouds.h"

namespace voma {
namespace {

// Finds the currency to show for a document. The accounts are tried in the order from, to,
// receivable, and the first id that belongs to an account of the book decides. An id with no such
// account is passed over: if "from" is unknown and "to" is a USD account, the answer is USD. With
// no match the book's base currency is used, or an empty string if the book is unknown too.
std::string docCurrencyIn(const AppState& state, const BookDoc& doc) {
  for (const std::optional<std::string>& id : {doc.fromAccountId, doc.toAccountId, doc.receivableAccountId}) {
    if (!id) continue;
    for (const Account& account : state.accountsOf(doc.bookId)) {
      if (account.id == *id) return account.currency;
    }
  }
  const Book* book = state.bookById(doc.bookId);
  return book ? book->baseCurrency : std::string();
}

// Gives the ids of the missing files as a set, the form in which publish and leave pass on what to
// discard.
std::set<std::string> idsOf(const BookAttachmentGaps& gaps) {
  const std::vector<std::string> ids = gaps.ids();
  return {ids.begin(), ids.end()};
}

}  // namespace

bool BookData::alreadyOn(const QString& cloudId) const {
  const std::optional<Book> held = book();
  const QVariantMap cloud = cloudById(cloudId);
  // A book whose cloud copy is still being initialized does not count as being there, so its move
  // can be taken up again.
  if (!held || held->mode == BookMode::local || held->cloudInitializing) return false;
  return normalizeCloudUrl(held->serverUrl.value_or("")) == normalizeCloudUrl(cloud.value("url").toString().toStdString());
}

void BookData::beginMove() {
  switching_ = true;
  // Forgets the gaps of an earlier move; otherwise publish or a forced leave could drop links on
  // the strength of an old check. For the same reason beginMove must come before checkAttachments,
  // not after it.
  gaps_ = BookAttachmentGaps{};
  rebuild();
}

void BookData::finishMove() {
  switching_ = false;
  rebuild();
}

void BookData::checkAttachments() {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<BookData> self(this);
  const std::string id = bookId_.toStdString();
  Pending::start([self, state, id]() -> QCoro::Task<> {
    BookAttachmentGaps gaps;
    try {
      gaps = co_await state->attachmentChecks().missing(id);
    } catch (const std::exception&) {
      // A failed check leaves no findings, so nothing is discarded because of it.
      gaps = BookAttachmentGaps{};
    }
    // The state is needed as well as the page, since the rows below look up accounts and books in
    // it.
    if (!self || !state) co_return;
    // Kept for the next step: publish, or leave when forced, takes its discard set from here.
    self->gaps_ = gaps;
    const AppState& held = *state;
    const QVariantList rows = affectedRecordRows(lookupAppLocalizations(self->localeName_), gaps,
                                                 [&held](const BookDoc& doc) { return docCurrencyIn(held, doc); });
    emit self->gapsChecked(gaps.checked, static_cast<int>(gaps.missing.size()), rows);
  });
}

bool BookData::cloudHasToken(const QString& cloudId) const { return cloudCanCreate(cloudOfMap(cloudById(cloudId))); }

void BookData::saveToken(const QString& cloudId, const QString& token) {
  QPointer<AppState> state(VomaScope::state());
  const QVariantMap found = cloudById(cloudId);
  const QString typed = token.trimmed();
  // A missing state, an unknown cloud or a token of only spaces is answered at once with false, so
  // the page is not left waiting for tokenSaved.
  if (!state || found.isEmpty() || typed.isEmpty()) {
    emit tokenSaved(false);
    return;
  }
  const SavedCloud cloud = cloudOfMap(found);
  // Everything but the token is carried over from the saved cloud, so that saving it again does
  // not lose its name, pin or address.
  const SavedCloudInput input{cloud.cloudId, typed.toStdString(), cloud.name, cloud.pin, cloud.url};
  QPointer<BookData> self(this);
  Pending::start([self, state, input]() -> QCoro::Task<> {
    std::optional<SavedCloud> saved;
    try {
      if (state) saved = co_await state->savedCloudDesk().upsert(input);
    } catch (const std::exception&) {
      saved.reset();
    }
    // An exception and an empty result both arrive as false.
    if (self) emit self->tokenSaved(saved.has_value());
  });
}

void BookData::publish(const QString& cloudId) {
  QPointer<AppState> state(VomaScope::state());
  const QVariantMap cloud = cloudById(cloudId);
  if (!state || cloud.isEmpty()) return;
  QPointer<BookData> self(this);
  const std::string id = bookId_.toStdString();
  // Taken before the coroutine starts, so a later beginMove or check cannot change what this
  // publish discards.
  const std::set<std::string> discard = idsOf(gaps_);
  Pending::start([self, state, id, discard, cloud]() -> QCoro::Task<> {
    // Starts with the book's own id, so that after an exception the ids still match and home is
    // false: the page stays and shows the error. If book "a" comes back as "b", home is true and
    // the page is left.
    PublishResult result{id, std::string("connect")};
    try {
      result = co_await state->transfers().publishLocalBook(id, discard, cloud.value("token").toString().toStdString(),
                                                            cloud.value("url").toString().toStdString(),
                                                            cloud.value("pin").toString().toStdString());
    } catch (const std::exception&) {
      result.error = std::string("connect");
    }
    if (!self) co_return;
    const QString text = result.error ? moveErrorText(lookupAppLocalizations(self->localeName_), *result.error) : QString();
    emit self->moveEnded(text, result.bookId != id);
  });
}

void BookData::leave(bool forced) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<BookData> self(this);
  const std::string id = bookId_.toStdString();
  // Only a forced leave drops links to missing files. An ordinary one passes an empty set, even if
  // the check found gaps.
  const std::set<std::string> discard = forced ? idsOf(gaps_) : std::set<std::string>{};
  Pending::start([self, state, id, forced, discard]() -> QCoro::Task<> {
    std::optional<std::string> word;
    try {
      word = co_await state->transfers().leaveCloudKeepLocal(id, forced, discard);
    } catch (const std::exception&) {
      word = std::string("connect");
    }
    if (!self) co_return;
    // Once forced, any failure ends as "message"; "offline" can only follow an attempt that was
    // not forced.
    const CloudStep step = forced && word ? CloudStep::message : cloudStepOf(word);
    const QString text = word ? moveErrorText(lookupAppLocalizations(self->localeName_), *word) : QString();
    emit self->leaveEnded(step == CloudStep::done      ? QStringLiteral("home")
                          : step == CloudStep::offline ? QStringLiteral("offline")
                                                       : QStringLiteral("message"),
                          text);
  });
}

// Lets the page show the text for "locked" without starting a move.
QString BookData::moveErrorLocked() const { return moveErrorText(lookupAppLocalizations(localeName_), "locked"); }

QString BookData::missingBeforeUpload(int count) const {
  // The count must not be negative, as the cast would turn -1 into a huge number.
  return missingBeforeUploadText(lookupAppLocalizations(localeName_), static_cast<std::size_t>(count));
}

QString BookData::missingBeforeSwitch(int count) const {
  return missingBeforeSwitchText(lookupAppLocalizations(localeName_), static_cast<std::size_t>(count));
}

void BookData::cancelTransfer() {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  const std::string id = bookId_.toStdString();
  // Nothing is reported back, so the coroutine holds no pointer to the page. The switching flag is
  // not touched either; finishMove lowers it.
  Pending::start([state, id]() -> QCoro::Task<> { co_await state->transfers().cancelBookTransfer(id); });
}

}  // namespace voma
