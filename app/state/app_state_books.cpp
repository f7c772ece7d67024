// Creating a book from the wizard's choices, changing a book's face (name, base
// currency, cover, where it lives), the cover commit and the feedback queue.
#include <QDebug>
#include <algorithm>
#include <map>

#include "domain/vault/book_cover.h"
#include "domain/names/book_name.h"
#include "domain/common/clock.h"
#include "domain/pairing/cloud_address.h"
#include "domain/money/currencies.h"
#include "domain/pairing/member_device.h"
#include "domain/common/white_space.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

// Liability and receivable share one colour. The types that break out of the switch get the last
// return, which also gives a value outside the enum a colour.
std::int64_t starterAccountColor(AccountType type) {
  switch (type) {
    case AccountType::cash: return 0xffc8924a;
    case AccountType::debit: return 0xffd4a04a;
    case AccountType::liability:
    case AccountType::receivable: return 0xffc43c3c;
    case AccountType::credit:
    case AccountType::invest:
    case AccountType::virtual_:
    case AccountType::platform: break;
  }
  return 0xff3d8b8b;
}

std::string trimmed(std::string_view text) { return std::string(trimWhiteSpace(text)); }

// Nothing given keeps the current value; a given text is trimmed, and an empty
// one clears it.
std::optional<std::string> optionalText(const std::optional<std::string>& given,
                                        const std::optional<std::string>& current) {
  if (!given) return current;
  std::string text = trimmed(*given);
  if (text.empty()) return std::nullopt;
  return text;
}

// The normalised form is kept only when cloudAddressOk accepts it; otherwise the trimmed text is
// stored as it was given. A filled result is therefore not proof of a usable address. The current
// value goes through the same steps when nothing is given.
std::optional<std::string> cloudUrl(const std::optional<std::string>& given, const std::optional<std::string>& current) {
  std::optional<std::string> text = optionalText(given, current);
  if (!text) return text;
  const std::string normalised = normalizeCloudUrl(*text);
  if (cloudAddressOk(normalised)) return normalised;
  return text;
}

// Gives a stamp strictly above the previous one even when the clock lags. With before at 5000, a
// clock at 4000 gives 5001 and a clock at 9000 gives 9000.
std::int64_t nextStamp(std::int64_t before) { return std::max(Clock::toMillis(Clock::now()), before + 1); }

}  // namespace

// ---- feedback and change records -----------------------------------------------

void AppState::noteBookFeedback_(const std::string& name) {
  bookFeedback_.push_back(BookFeedback{BookFeedbackKind::created, name});
  notifyListeners();
}

OpRecord AppState::bookEditRecord_(const std::string& text) {
  OpRecord record;
  record.id = nextId("rec");
  record.at = Clock::now();
  record.actorId = members_->meOf(currentBookId).id;
  // An id that does not have the form of a device id is left out of the record.
  if (looksLikeDeviceId(device.deviceId)) record.deviceId = device.deviceId;
  record.scope = "book";
  record.action = "edit";
  record.text = text;
  return record;
}

// Adds one record for each field that differs, so a single update can leave several. Renaming Home
// to Flat gives the text "name:Home→Flat". A cover change is noted without its paths.
void AppState::noteBook_(const Book& before, const Book& after) {
  std::vector<OpRecord> records;
  if (before.name != after.name) {
    records.push_back(bookEditRecord_("name:" + oneLine(before.name) + "→" + oneLine(after.name)));
  }
  if (before.baseCurrency != after.baseCurrency) {
    records.push_back(bookEditRecord_("currency:" + before.baseCurrency + "→" + after.baseCurrency));
  }
  if (before.mode != after.mode) {
    records.push_back(bookEditRecord_("mode:" + std::string(bookModeName(before.mode)) + ":" +
                                      std::string(bookModeName(after.mode))));
  }
  if (before.coverPath != after.coverPath) records.push_back(bookEditRecord_("cover"));
  keepOps(after.id, records);
}

// updateBook relies on this to decide whether the base currency may still change. For a loaded
// book the transactions in memory settle the answer; the vault is asked only for a book that is
// not loaded.
bool AppState::bookHasEntries(const std::string& bookId) const {
  if (std::any_of(transactions.begin(), transactions.end(), [&](const Tx& tx) { return tx.bookId == bookId; })) {
    return true;
  }
  // A book not in memory keeps its entries in the vault only.
  if (loaded_.contains(bookId) || !store_) return false;
  return !store_->payloadIds(bookId, "tx").empty() || !store_->payloadIds(bookId, "ledger").empty();
}

// ---- creating ------------------------------------------------------------------

QCoro::Task<> AppState::addBook(NewBookOptions options) {
  const std::string name = trimmed(options.name);
  // A book without a base currency could never show an amount.
  const bool currencyOk = !trimmed(options.baseCurrency).empty() && isBaseCurrencyAllowed(options.baseCurrency);
  // A refused name or currency ends the call without an error, a feedback entry or any change, and
  // so does a name already taken. A caller can't tell this from the return.
  if (!isBookNameAllowed(name) || !currencyOk) co_return;
  // Both names are compared trimmed but case-sensitively, so "Home " clashes with "Home" while
  // "home" does not.
  if (std::any_of(books.begin(), books.end(), [&](const Book& each) { return trimmed(each.name) == name; })) {
    co_return;
  }
  const std::string id = freshBookId();

  Book book;
  book.id = id;
  book.name = name;
  book.baseCurrency = options.baseCurrency;
  if (options.coverImagePath && !options.coverImagePath->empty() && store_) {
    book.coverPath = saveBookCover(store_->coversDir(), *options.coverImagePath, id);
  }
  const std::string address = normalizeCloudUrl(options.serverUrl.value_or(""));
  const std::string pin = trimmed(options.tlsPin.value_or(""));
  const std::string serverKey = trimmed(options.serverKey.value_or(""));
  // The book becomes a cloud book only with private mode, an accepted address, a pin and a server
  // key together. If one is missing it is still created, with its default mode and no connection
  // fields.
  const bool cloud =
      options.mode == BookMode::private_ && cloudAddressOk(address) && !pin.empty() && !serverKey.empty();
  if (cloud) {
    book.mode = BookMode::private_;
    book.serverUrl = address;
    book.tlsPin = pin;
    book.serverKey = serverKey;
  }
  books.push_back(book);
  currentBookId = id;

  // The loop works on a copy of each category: its id is kept and only the book it belongs to is
  // replaced.
  for (Category category : options.categories) {
    category.bookId = id;
    categories.push_back(std::move(category));
  }
  std::vector<AccountDraft> used;
  // Drafts with a blank name are dropped before the merchants are built, so a merchant named only
  // by such a draft is not created either.
  std::copy_if(options.accounts.begin(), options.accounts.end(), std::back_inserter(used),
               [](const AccountDraft& draft) { return !trimmed(draft.name).empty(); });
  std::map<std::string, std::string> merchantIds;  // the wizard's merchant id → the new one
  for (const AccountDraft& draft : used) {
    // Drafts that share a merchant id share one new merchant, which takes its name and icon from
    // the first of them. Two accounts with merchant "m1" give one merchant row and two accounts
    // pointing to it.
    if (!draft.merchant || merchantIds.contains(draft.merchant->id)) continue;
    Merchant merchant;
    merchant.id = nextId("merchant");
    merchant.bookId = id;
    merchant.name = draft.merchant->name;
    merchant.icon = draft.merchant->icon;
    merchantIds[draft.merchant->id] = merchant.id;
    merchants.push_back(std::move(merchant));
  }
  for (const AccountDraft& draft : used) {
    Account account;
    account.id = nextId("acc");
    account.bookId = id;
    account.name = clampAccountName(trimmed(draft.name));
    account.currency = draft.currency;
    account.icon = draft.icon;
    account.openingCents = draft.openingCents;
    account.type = draft.type;
    account.color = starterAccountColor(draft.type);
    // The lookup can't miss, because the loop above went through the same drafts and filled the
    // map for each one with a merchant.
    if (draft.merchant) account.merchantId = merchantIds.at(draft.merchant->id);
    accounts.push_back(std::move(account));
  }

  ensureLedgerDefaults();
  markLoaded_(id);
  modeKnown_.insert(id);
  releaseOthers_(id);
  members_->setMembers(id, {members_->soleOwner()});
  // This notifies the listeners, so it comes after the accounts, merchants and sole owner are in
  // place.
  noteBookFeedback_(name);

  const Pending config = persistBook(id);
  // The catalogue is written only after the book's own write has been awaited. Each alive.check()
  // follows a suspension and comes before this object is used again. addBook returns without
  // waiting for the task.
  trackWrite(startTask_([this, config, id, cloud](LifeWatch alive) -> QCoro::Task<> {
    co_await config;
    alive.check();
    co_await persistCatalog();
    alive.check();
    // The first sync of a cloud book starts once it is written; its errors are its own.
    if (cloud) sync_->syncBook(id, true);
  }));
}

// ---- updating ------------------------------------------------------------------

void AppState::updateBook(const std::string& bookId, const BookUpdate& update) {
  std::optional<std::string> givenCurrency = update.baseCurrency;
  // A currency that is not allowed is dropped from the update, and the other changes still go
  // ahead.
  if (givenCurrency && !isBaseCurrencyAllowed(*givenCurrency)) givenCurrency.reset();
  // The search runs from the end, so if an id occurred twice the last row would be the one
  // changed.
  const auto row = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
  if (row == books.rend()) return;
  // A copy is needed because the row is overwritten below, while the stamps, the mode switches and
  // the change records still compare against the old values.
  const Book old = *row;
  // A local book needs no rights here. For a cloud book, touching the mode or a connection field
  // takes an owner, and every update takes someone who manages the book. A refusal covers the
  // whole update: a manager who is not an owner and sends a name together with a server address
  // changes neither.
  if (old.mode != BookMode::local) {
    const bool connection = update.mode || update.serverUrl || update.serverKey || update.tlsPin;
    if (connection && !members_->isOwnerOf(bookId)) return;
    if (!members_->managesBook(bookId)) return;
  }

  const bool coverChanges = update.coverPath.has_value() || update.clearCover;
  const bool hasEntries = bookHasEntries(bookId);
  Book next = old;
  next.mode = update.mode.value_or(old.mode);
  if (update.name) {
    const std::string name = trimmed(*update.name);
    if (!name.empty()) next.name = clampBookName(name);
  }
  // The stamp moves only when the stored name really differs, so saving the same name again does
  // not pass for a newer edit.
  if (next.name != old.name) next.nameAt = nextStamp(old.nameAt);
  // Once the book has entries its currency stays, without a sign to the caller, since existing
  // amounts were entered under it.
  if (givenCurrency && !hasEntries) {
    const std::string code = upperAscii(trimmed(*givenCurrency));
    if (!code.empty()) next.baseCurrency = code;
  }
  if (next.baseCurrency != old.baseCurrency) next.currencyAt = nextStamp(old.currencyAt);
  // The cover stamp moves on any cover request, even one with the same path, and clearCover wins
  // over a given path. The file id and the wanted cover are reset so that nothing noted for the
  // previous cover carries over.
  if (coverChanges) {
    next.coverAt = nextStamp(old.coverAt);
    next.coverPath = update.clearCover ? std::nullopt : update.coverPath;
    next.coverFileId.reset();
    next.coverWant.reset();
  }
  // Moving between two modes that are both not local sets neither flag and takes the ordinary sync
  // path at the end.
  const bool toLocal = old.mode != BookMode::local && next.mode == BookMode::local;
  const bool toCloud = old.mode == BookMode::local && next.mode != BookMode::local;
  if (toCloud) next.cloudInitializing = true;
  // Connection fields exist only in private mode. Leaving it erases the address, pin and key, so a
  // later return has to supply them again.
  if (next.mode == BookMode::private_) {
    next.serverUrl = cloudUrl(update.serverUrl, old.serverUrl);
    next.tlsPin = optionalText(update.tlsPin, old.tlsPin);
    next.serverKey = optionalText(update.serverKey, old.serverKey);
  } else {
    next.serverUrl.reset();
    next.tlsPin.reset();
    next.serverKey.reset();
  }
  *row = next;

  // Runs after the row has taken its new mode. The cloud memory is cleared in a tracked task that
  // holds sync_ itself rather than this object.
  if (toLocal) {
    unbindCollaborators_(bookId);
    revokeOwnerDevices_(bookId);
    trackWrite(Pending::start([sync = sync_, bookId]() -> QCoro::Task<> { co_await sync->clearCloudMemory(bookId); }));
  }
  noteBook_(old, next);
  // Neither write is awaited here, so updateBook returns and the listeners hear of the change
  // before the data is known to be stored.
  persistBook(bookId);
  persistCatalog();
  notifyListeners();
  if (toLocal) return;
  // A book new to the cloud is handed over through replaceFromLocal, so the separate keys below
  // are not queued for it.
  if (toCloud) {
    sync_->replaceFromLocal(bookId);
    sync_->syncIfEntered(bookId);
    return;
  }
  if (next.name != old.name) {
    sync_->noteCatalogEdit(bookId, "catalog/book/name");
    qDebug().noquote() << "voma book rename" << QString::fromStdString(bookId)
                       << QString::fromStdString(oneLine(old.name)) << "->" << QString::fromStdString(oneLine(next.name));
  }
  // The catalogue is queued on each ordinary update. A rename alone queues just "catalog"; a new
  // cover queues "catalog", "cover" and "header".
  std::vector<std::string> keys{"catalog"};
  if (coverChanges) keys.insert(keys.end(), {"cover", "header"});
  sync_->enqueue(bookId, keys);
  sync_->pushCloud(bookId);
}

// A book that leaves its cloud keeps this device as its one owner; everyone
// else stays on record as a viewer with nothing to reach.
void AppState::unbindCollaborators_(const std::string& bookId) {
  std::vector<Person> members = members_->membersOf(bookId);
  const Person self = members_->meOf(bookId);
  // An empty selfId means this device does not act as an owner; no row then matches, and the loop
  // makes every member a viewer.
  const std::string selfId = self.role == MemberRole::owner ? self.id : std::string();
  for (Person& member : members) {
    if (!selfId.empty() && member.id == selfId) {
      PersonChanges keep;
      // The device list is replaced as a whole, so the owner's other devices drop off the member
      // row. revokeOwnerDevices_ marks their separate records.
      keep.replaceDevices = true;
      keep.devices = std::vector<MemberDevice>{MemberDevice{device.deviceId, device.deviceCode, 0}};
      member = member.copyWith(keep);
      continue;
    }
    PersonChanges viewer;
    viewer.role = MemberRole::viewer;
    viewer.clearDevice = true;
    viewer.grantedAccountIds = std::vector<std::string>{};
    viewer.permGroupIds = std::vector<std::string>{};
    member = member.copyWith(viewer);
  }
  members_->setMembers(bookId, members);
  markIdsStale();
}

// The rows are kept and marked revoked and dropped instead of being erased; those of other books
// stay untouched.
void AppState::revokeOwnerDevices_(const std::string& bookId) {
  OwnerDeviceChanges gone;
  gone.revoked = true;
  gone.dropped = true;
  for (OwnerDevice& each : ownerDevices_) {
    if (each.bookId == bookId) each = each.copyWith(gone);
  }
  markIdsStale();
}

// ---- the cover -------------------------------------------------------------------

QCoro::Task<> AppState::commitBookCover(std::string bookId) {
  // Clearing the older cover row is a tracked side task. The upload below does not wait for it to
  // finish, and a failure is only logged, so it can't hold back the new cover.
  trackWrite(startTask_([this, bookId](LifeWatch) -> QCoro::Task<> {
    try {
      co_await dropCoverBlob_(bookId);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma book cover: the older cover row was not cleared:" << e.what();
    }
  }));
  sync_->enqueue(bookId, {"cover"});
  sync_->pushCloudSoon(bookId);
  co_return;
}

}  // namespace voma
