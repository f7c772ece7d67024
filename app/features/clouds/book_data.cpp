/*
 * Answers a page's questions about one book from the shared app state and runs the slow actions on
 * it. Simple answers are read from the state on each call, while the cloud and device rows are
 * cached by rebuild, which then emits the one change signal that all properties share. Actions run
 * as coroutines that hold guarded pointers to this object and the state, since either may be gone
 * when the work ends. They turn exceptions from deleting or revoking into the word "connect", so
 * that the page gets an error text or step instead of a throw.
 */
#include "features/clouds/book_data.h"

#include <QPointer>

#include "domain/pairing/cloud_address.h"
#include "features/clouds/book_data_texts.h"
#include "features/clouds/saved_cloud_views.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/transfer/book_transfers.h"
#include "state/devices/owner_device_desk.h"
#include "state/transfer/saved_clouds.h"

namespace voma {

// The follower is given rebuild as its callback; the call in the body fills the rows once without
// waiting for it.
BookData::BookData(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

// Defined here because the header only forward-declares StateFollower, and unique_ptr needs the
// full type to destroy it.
BookData::~BookData() = default;

void BookData::setLocaleName(const QString& name) {
  // Setting the same value again must not emit changed, or bindings would be evaluated for
  // nothing.
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void BookData::setBookId(const QString& id) {
  if (id == bookId_) return;
  bookId_ = id;
  rebuild();
}

// Returns a copy, so the caller's book stays valid if the state changes. An id the state does not
// know falls back to the state's own book, so the result may have another id than bookId_.
std::optional<Book> BookData::book() const {
  const AppState* state = VomaScope::state();
  if (!state) return std::nullopt;
  if (const Book* found = state->bookById(bookId_.toStdString())) return *found;
  return state->book();
}

QString BookData::currentBookId() const {
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->currentBookId) : QString();
}

bool BookData::serves() const {
  const AppState* state = VomaScope::state();
  // Checked before the ids are compared, because a move can give the book another id, and the page
  // must stay up until finishMove.
  if (switching_) return true;
  if (!state || bookId_.toStdString() != state->currentBookId) return false;
  return state->members().meOf(state->currentBookId).role == MemberRole::owner;
}

bool BookData::isCloud() const {
  const std::optional<Book> held = book();
  return held && held->mode != BookMode::local;
}

// Asks about the current book, not bookId_; serves is the one that also requires the two to be the
// same.
bool BookData::owner() const {
  const AppState* state = VomaScope::state();
  return state && state->members().meOf(state->currentBookId).role == MemberRole::owner;
}

bool BookData::pendingTransfer() const {
  const AppState* state = VomaScope::state();
  return state && state->transfers().hasPendingBookTransfer(bookId_.toStdString());
}

QString BookData::deviceCode() const {
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->device.deviceCode) : QString();
}

bool BookData::deviceLimit() const {
  const AppState* state = VomaScope::state();
  // Without a state the limit counts as reached, so the page offers no new device it could not
  // add.
  if (!state) return true;
  const Person me = state->members().meOf(state->currentBookId);
  return ownerDeviceLimitReached(me.boundDevices().size(),
                                 state->members().ownerDevicesOf(bookId_.toStdString()).size());
}

bool BookData::lastDevice() const {
  const AppState* state = VomaScope::state();
  // True for a local book, without a state, or when the list of the owner's other devices is
  // empty.
  return !isCloud() || !state || state->members().ownerDevicesOf(bookId_.toStdString()).empty();
}

// The last saved cloud at the book's address, as the page shows it.
std::optional<SavedCloud> BookData::bookCloud() const {
  const AppState* state = VomaScope::state();
  const std::optional<Book> held = book();
  if (!state || !held) return std::nullopt;
  // Both addresses are normalized before comparing, so that two spellings of one address still
  // match.
  const std::string url = normalizeCloudUrl(held->serverUrl.value_or(""));
  std::optional<SavedCloud> match;
  for (const SavedCloud& cloud : state->savedClouds) {
    if (normalizeCloudUrl(cloud.url) == url) match = cloud;
  }
  return match;
}

QString BookData::cloudName() const {
  const AppState* state = VomaScope::state();
  const std::optional<Book> held = book();
  if (!state || !held) return {};
  const std::string url = normalizeCloudUrl(held->serverUrl.value_or(""));
  // The first matching cloud gives the name; if none matches, the host part of the book's address
  // stands in.
  for (const SavedCloud& cloud : state->savedClouds) {
    if (normalizeCloudUrl(cloud.url) == url) return cloudRowTitle(lookupAppLocalizations(localeName_), cloud);
  }
  return QString::fromStdString(cloudHostLabel(held->serverUrl.value_or("")));
}

// An unknown id gives an empty map, which publish and saveToken test for before they start.
QVariantMap BookData::cloudById(const QString& id) const {
  const AppState* state = VomaScope::state();
  if (!state) return {};
  for (const SavedCloud& cloud : state->savedClouds) {
    if (QString::fromStdString(cloud.id) == id) return cloudMap(cloud);
  }
  return {};
}

// Refills both lists from nothing, so rows of a removed cloud or device cannot linger. The signal
// is sent even without a state or a book, because it also announces the flags and ids that the
// callers have just changed.
void BookData::rebuild() {
  clouds_.clear();
  devices_.clear();
  const AppState* state = VomaScope::state();
  const std::optional<Book> held = book();
  if (state && held) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    const auto row = [&](const SavedCloud& cloud, bool chosen) {
      return QVariantMap{{"id", QString::fromStdString(cloud.id)}, {"title", cloudRowTitle(t, cloud)},
                         {"subtitle", cloudRowSubtitle(cloud)},    {"chosen", chosen},
                         {"inUse", state->savedCloudDesk().inUse(cloud)}, {"bare", false}};
    };
    // A book on a cloud shows exactly one row, its own cloud. A local book shows the clouds it may
    // move to, none of them chosen, and leaves out those for which cloudCanCreate is false.
    if (held->mode != BookMode::local) {
      if (const std::optional<SavedCloud> cloud = bookCloud()) {
        clouds_.append(row(*cloud, true));
      } else {
        const std::string url = normalizeCloudUrl(held->serverUrl.value_or(""));
        // The row for an address that no saved cloud matches. Its id is empty, so cloudById has
        // nothing to look up for it.
        clouds_.append(QVariantMap{{"id", QString()},
                                   {"title", QString::fromStdString(cloudHostLabel(url))},
                                   {"subtitle", t.pick("Private cloud", "Частное облако", "私有云")},
                                   {"chosen", true},
                                   {"inUse", true},
                                   {"bare", true}});
      }
    } else {
      for (const SavedCloud& cloud : state->savedClouds) {
        if (cloudCanCreate(cloud)) clouds_.append(row(cloud, false));
      }
    }
    for (const OwnerDevice& device : state->members().ownerDevicesOf(held->id)) {
      devices_.append(QVariantMap{{"id", QString::fromStdString(device.id)},
                                  {"title", ownerDeviceTitle(t, device)},
                                  {"subtitle", ownerDeviceSubtitle(t, device)},
                                  {"phone", device.kind == OwnerDeviceKind::phone}});
    }
  }
  emit changed();
}

void BookData::removeDevice(const QString& id) {
  QPointer<AppState> state(VomaScope::state());
  // One removal runs at a time: a second call is ignored while removingId_ is set, which also
  // tells the page which row is busy.
  if (!state || !removingId_.isEmpty()) return;
  removingId_ = id;
  rebuild();
  QPointer<BookData> self(this);
  Pending::start([self, state, id]() -> QCoro::Task<> {
    CloudWord word;
    try {
      word = co_await state->ownerDeviceDesk().revokeOwnerDevice(id.toStdString());
    } catch (const std::exception&) {
      word = std::string("connect");
    }
    // The page may have been closed during the wait, and then there is nothing left to update or
    // tell.
    if (!self) co_return;
    // Cleared after success and failure alike, otherwise no further device could be removed. It
    // happens before the message, so the page is already free when it hears of the error.
    self->removingId_.clear();
    self->rebuild();
    if (word) emit self->message(couldNotDeleteText(lookupAppLocalizations(self->localeName_), *word));
  });
}

void BookData::forgetCloud(const QString& id) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<BookData> self(this);
  Pending::start([self, state, id]() -> QCoro::Task<> {
    const bool removed = co_await state->savedCloudDesk().remove(id.toStdString());
    // Success is silent; only a refusal sends a message.
    if (!self || removed) co_return;
    emit self->message(lookupAppLocalizations(self->localeName_)
                           .pick("This cloud is in use and cannot be removed.",
                                 "Облако используется, удалить его настройки нельзя.", "不可删除正在使用的云端。"));
  });
}

void BookData::resumeTransfer() {
  QPointer<AppState> state(VomaScope::state());
  // Not started while a move is running on this page, so that the two do not work on the book at
  // once.
  if (!state || switching_) return;
  const std::string id = bookId_.toStdString();
  Pending::start([state, id]() -> QCoro::Task<> { co_await state->transfers().resumeBookTransfer(id); });
}

void BookData::deleteBook(bool localOnly) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  deleting_ = true;
  rebuild();
  QPointer<BookData> self(this);
  // The id is copied now, because setBookId may change it while the delete is waiting.
  const std::string id = bookId_.toStdString();
  Pending::start([self, state, id, localOnly]() -> QCoro::Task<> {
    CloudWord word;
    try {
      word = co_await state->catalog().deleteBookHere(id, localOnly);
    } catch (const std::exception&) {
      word = std::string("connect");
    }
    if (!self) co_return;
    const AppLocalizations& t = lookupAppLocalizations(self->localeName_);
    // With localOnly a failure always ends as "message", never "offline": for example, "connect"
    // then shows its text. Without it, cloudStepOf decides from the word.
    const CloudStep step = localOnly && word ? CloudStep::message : cloudStepOf(word);
    if (step == CloudStep::done) {
      emit self->deleteEnded(QStringLiteral("home"), {});
      co_return;
    }
    // The deleting flag stays set here, as it does after success, so the page can retry or call
    // stopDeleting itself.
    if (step == CloudStep::offline) {
      emit self->deleteEnded(QStringLiteral("offline"), {});
      co_return;
    }
    // Only the message step lowers the flag here, and before the signal, so the page is usable
    // when the text appears.
    self->stopDeleting();
    emit self->deleteEnded(QStringLiteral("message"), couldNotDeleteText(t, word.value_or("")));
  });
}

void BookData::stopDeleting() {
  deleting_ = false;
  rebuild();
}

}  // namespace voma
