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
#include "domain/vault/book_store.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/sync_coordination.h"

namespace voma {
namespace {

// Types without a colour of their own leave the switch and take the colour returned below it.
// There is no default label, so a compiler that warns about unhandled enumerators can point here
// when a type is added.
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

// An address that fails the check is kept as typed, trimmed only, rather than dropped, so a book's
// stored address is not proof that cloudAddressOk accepts it. With nothing given, the current
// address goes through the same normalising.
std::optional<std::string> cloudUrl(const std::optional<std::string>& given, const std::optional<std::string>& current) {
  std::optional<std::string> text = optionalText(given, current);
  if (!text) return text;
  const std::string normalised = normalizeCloudUrl(*text);
  if (cloudAddressOk(normalised)) return normalised;
  return text;
}

// The result is always later than the stamp before it, even when the device's clock has gone back:
// with a stamp of 1000 and a clock at 900 it gives 1001, with a clock at 5000 it gives 5000.
std::int64_t nextStamp(std::int64_t before) { return std::max(Clock::toMillis(Clock::now()), before + 1); }

}  // namespace

// ---- feedback and change records -----------------------------------------------

void BookCatalog::noteBookFeedback_(const std::string& name) {
  bookFeedback_.push_back(BookFeedback{BookFeedbackKind::created, name});
  core_.notifyListeners();
}

// Compares the two states field by field and keeps one record for each difference, so an update
// that changes nothing leaves no record. A currency change reads like "currency:EUR→USD"; for a
// cover only the fact is kept, not its path. Names are made single-line first, so that a line
// break in one can't split the record's text.
void BookCatalog::noteBook_(const Book& before, const Book& after) {
  const auto edit = [&](std::string text) { core_.keepRecord(after.id, "edit", "book", {.text = std::move(text)}); };
  if (before.name != after.name) edit("name:" + singleLine(before.name) + "→" + singleLine(after.name));
  if (before.baseCurrency != after.baseCurrency) edit("currency:" + before.baseCurrency + "→" + after.baseCurrency);
  if (before.mode != after.mode) {
    edit("mode:" + std::string(bookModeName(before.mode)) + ":" + std::string(bookModeName(after.mode)));
  }
  if (before.coverPath != after.coverPath) edit("cover");
}

// updateBook relies on this to refuse a new base currency once amounts have been entered. Entries
// in memory answer at once; the vault is asked only for a book whose contents are not loaded.
bool BookCatalog::bookHasEntries(const std::string& bookId) const {
  const std::vector<Tx>& entries = core_.rows().transactions;
  if (std::any_of(entries.begin(), entries.end(), [&](const Tx& tx) { return tx.bookId == bookId; })) return true;
  // A book not in memory keeps its entries in the vault only.
  BookStore* const store = holding_.store();
  // For a loaded book the empty search above is already the full answer. Without a store there is
  // nothing more to ask, and the book counts as having no entries.
  if (core_.bookContentsReady(bookId) || !store) return false;
  return !store->payloadIds(bookId, "tx").empty() || !store->payloadIds(bookId, "ledger").empty();
}

// ---- creating ------------------------------------------------------------------

QCoro::Task<> BookCatalog::addBook(NewBookOptions options) {
  const std::string name = trimmed(options.name);
  // A book without a base currency could never show an amount.
  const bool currencyOk = !trimmed(options.baseCurrency).empty() && isBaseCurrencyAllowed(options.baseCurrency);
  // A refused name or currency ends the call before anything is changed, and the caller is not
  // told. The same holds for the duplicate name below, which is compared trimmed but
  // case-sensitively.
  if (!isBookNameAllowed(name) || !currencyOk) co_return;
  BookRows& rows = core_.rows();
  if (std::any_of(rows.books.begin(), rows.books.end(), [&](const Book& each) { return trimmed(each.name) == name; })) {
    co_return;
  }
  const std::string id = holding_.freshBookId();

  Book book;
  book.id = id;
  book.name = name;
  book.baseCurrency = options.baseCurrency;
  // The covers folder comes from the store, so without a store the book is created with no cover.
  if (options.coverImagePath && !options.coverImagePath->empty() && holding_.store()) {
    book.coverPath = saveBookCover(holding_.store()->coversDir(), *options.coverImagePath, id);
  }
  const std::string address = normalizeCloudUrl(options.serverUrl.value_or(""));
  const std::string pin = trimmed(options.tlsPin.value_or(""));
  const std::string serverKey = trimmed(options.serverKey.value_or(""));
  // All four conditions must hold, or none of the connection is taken over: an address and a pin
  // without a server key still give a book with the mode a new Book starts with, and no first sync
  // below.
  const bool cloud =
      options.mode == BookMode::private_ && cloudAddressOk(address) && !pin.empty() && !serverKey.empty();
  if (cloud) {
    book.mode = BookMode::private_;
    book.serverUrl = address;
    book.tlsPin = pin;
    book.serverKey = serverKey;
  }
  rows.books.push_back(book);
  rows.currentBookId = id;

  // Categories keep the ids they came with and only change book, unlike the merchants and accounts
  // below, which get new ids.
  for (Category category : options.categories) {
    category.bookId = id;
    rows.categories.push_back(std::move(category));
  }
  // Drafts with a blank name are left out here, before merchants are collected, so a merchant that
  // only such drafts mention is not created either.
  std::vector<AccountDraft> used;
  std::copy_if(options.accounts.begin(), options.accounts.end(), std::back_inserter(used),
               [](const AccountDraft& draft) { return !trimmed(draft.name).empty(); });
  std::map<std::string, std::string> merchantIds;  // the wizard's merchant id → the new one
  for (const AccountDraft& draft : used) {
    // Two drafts that share a merchant id lead to one new merchant, built from the first of them.
    if (!draft.merchant || merchantIds.contains(draft.merchant->id)) continue;
    Merchant merchant;
    merchant.id = core_.nextId("mer");
    merchant.bookId = id;
    merchant.name = draft.merchant->name;
    merchant.icon = draft.merchant->icon;
    merchantIds[draft.merchant->id] = merchant.id;
    rows.merchants.push_back(std::move(merchant));
  }
  for (const AccountDraft& draft : used) {
    Account account;
    account.id = core_.nextId("acc");
    account.bookId = id;
    account.name = clampAccountName(trimmed(draft.name));
    account.currency = draft.currency;
    account.icon = draft.icon;
    account.openingCents = draft.openingCents;
    account.type = draft.type;
    account.color = starterAccountColor(draft.type);
    // The lookup can't fail because the loop above went through the same list of drafts. Should
    // the two loops ever use different lists, at() would throw for a missing merchant.
    if (draft.merchant) account.merchantId = merchantIds.at(draft.merchant->id);
    rows.accounts.push_back(std::move(account));
  }

  core_.ensureLedgerDefaults();
  holding_.holdNewBook(id);
  members_.setMembers(id, {members_.soleOwner()});
  // This notifies listeners, so it comes after the rows and members are in place; the writes are
  // started only afterwards.
  noteBookFeedback_(name);

  const Pending config = core_.persistBook(id, {});
  // The catalog is written after the book's own write has been waited for, and the sync comes
  // last. The object may go away during a wait, hence the check after each one before its members
  // are used again. The id is captured by value because the task can outlast this call.
  core_.trackWrite(startTask_([this, config, id, cloud](LifeWatch alive) -> QCoro::Task<> {
    co_await config;
    alive.check();
    co_await holding_.persistCatalog();
    alive.check();
    // The first sync of a cloud book starts once it is written; its errors are its own.
    if (cloud) core_.sync().syncBook(id, true);
  }));
}

// ---- updating ------------------------------------------------------------------

void BookCatalog::updateBook(const std::string& bookId, const BookUpdate& update) {
  std::optional<std::string> givenCurrency = update.baseCurrency;
  // A currency that is not allowed counts as not given; the rest of the update still goes through.
  if (givenCurrency && !isBaseCurrencyAllowed(*givenCurrency)) givenCurrency.reset();
  std::vector<Book>& books = core_.rows().books;
  const auto row = std::find_if(books.rbegin(), books.rend(), [&](const Book& each) { return each.id == bookId; });
  if (row == books.rend()) return;
  const Book old = *row;
  // A local book needs no permission, which includes moving it to the cloud. For any other book, a
  // refusal drops the whole update: a manager who is not the owner and sends a new name together
  // with a server address changes neither.
  if (old.mode != BookMode::local) {
    const bool connection = update.mode || update.serverUrl || update.serverKey || update.tlsPin;
    if (connection && !members_.isOwnerOf(bookId)) return;
    if (!members_.managesBook(bookId)) return;
  }

  const bool coverChanges = update.coverPath.has_value() || update.clearCover;
  const bool hasEntries = bookHasEntries(bookId);
  Book next = old;
  next.mode = update.mode.value_or(old.mode);
  if (update.name) {
    const std::string name = trimmed(*update.name);
    // A blank name is ignored, so a book can't lose its name this way.
    if (!name.empty()) next.name = clampBookName(name);
  }
  // The stamps for name and currency move only when the value really differs from the old one.
  if (next.name != old.name) next.nameAt = nextStamp(old.nameAt);
  if (givenCurrency && !hasEntries) {
    const std::string code = upperAscii(trimmed(*givenCurrency));
    if (!code.empty()) next.baseCurrency = code;
  }
  if (next.baseCurrency != old.baseCurrency) next.currencyAt = nextStamp(old.currencyAt);
  // The cover's stamp moves whenever the update mentions a cover, even with the same path.
  // Clearing wins when a path is given too, and the file id and want are reset so that they don't
  // stay attached to a different image.
  if (coverChanges) {
    next.coverAt = nextStamp(old.coverAt);
    next.coverPath = update.clearCover ? std::nullopt : update.coverPath;
    next.coverFileId.reset();
    next.coverWant.reset();
  }
  const bool toLocal = old.mode != BookMode::local && next.mode == BookMode::local;
  const bool toCloud = old.mode == BookMode::local && next.mode != BookMode::local;
  if (toCloud) next.cloudInitializing = true;
  // Connection details exist only in this mode; in any other they are removed. Within it, a detail
  // that is not given keeps its old value and an empty pin or key clears it.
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

  // Members and devices are changed before the writes below are started, so those begin with the
  // collaborators already unbound.
  if (toLocal) {
    unbindCollaborators(bookId);
    revokeOwnerDevices(bookId);
    core_.trackWrite(startTask_([this, bookId](LifeWatch) { return core_.sync().clearCloudMemory(bookId); }));
  }
  noteBook_(old, next);
  core_.persistBook(bookId, {});
  holding_.persistCatalog();
  core_.notifyListeners();
  if (toLocal) return;
  // The whole book is handed over from local data here, so the return skips the queueing of single
  // keys below.
  if (toCloud) {
    core_.sync().replaceFromLocal(bookId);
    core_.sync().syncIfEntered(bookId);
    return;
  }
  if (next.name != old.name) {
    core_.sync().noteCatalogEdit(bookId, "catalog/book/name");
    // The names are the user's record text: the log names the book by id only.
    qDebug().noquote() << "voma book rename" << QString::fromStdString(bookId);
  }
  // Reached by every update that doesn't switch between local and cloud, including one to a book
  // that stays local. A new name queues just "catalog"; a cover change queues "cover" and "header"
  // as well.
  std::vector<std::string> keys{"catalog"};
  if (coverChanges) keys.insert(keys.end(), {"cover", "header"});
  core_.sync().enqueue(bookId, keys);
  core_.sync().pushCloud(bookId);
}

// The user stays as owner, bound to this device alone; everyone else becomes a viewer with no
// device, account grants or permission groups. It works on a copy of the list and stores it at the
// end.
void BookCatalog::unbindCollaborators(const std::string& bookId) {
  std::vector<Person> members = members_.membersOf(bookId);
  const Person self = members_.meOf(bookId);
  // When the user is not the owner this stays empty, no member matches below, and the user is made
  // a viewer like the rest.
  const std::string selfId = self.role == MemberRole::owner ? self.id : std::string();
  for (Person& member : members) {
    if (!selfId.empty() && member.id == selfId) {
      PersonChanges keep;
      keep.replaceDevices = true;
      const DeviceProfile& device = core_.thisDevice();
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
  members_.setMembers(bookId, members);
  core_.markIdsStale();
}

// The rows stay in the list and are only flagged, both as revoked and as dropped; devices of other
// books are left alone.
void BookCatalog::revokeOwnerDevices(const std::string& bookId) {
  OwnerDeviceChanges gone;
  gone.revoked = true;
  gone.dropped = true;
  for (OwnerDevice& each : core_.rows().ownerDevices) {
    if (each.bookId == bookId) each = each.copyWith(gone);
  }
  core_.markIdsStale();
}

// ---- the cover -------------------------------------------------------------------

QCoro::Task<> BookCatalog::commitBookCover(std::string bookId) {
  // The clearing runs as a tracked task that is not waited for, so the new cover is queued without
  // delay. A failure is caught and logged inside the task and doesn't hold up the sync. Nothing of
  // this object is used after the wait, so the task needs no life check.
  core_.trackWrite(startTask_([this, bookId](LifeWatch) -> QCoro::Task<> {
    try {
      co_await holding_.dropCoverBlob(bookId);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma book cover: the older cover row was not cleared:" << e.what();
    }
  }));
  core_.sync().enqueue(bookId, {"cover"});
  core_.sync().pushCloudSoon(bookId);
  co_return;
}

}  // namespace voma
