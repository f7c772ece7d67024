// A pulled catalog record, whole or one entry of it: tables, the book's face and
// categories, and accounts merged by their stamps; on the owner's device, what
// the server turns out to lack is queued to be pushed back.
#include <algorithm>

#include "domain/common/json.h"
#include "domain/money/currencies.h"
#include "domain/names/book_name.h"
#include "domain/records/account.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/sync_merge.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/catalog/book_catalog.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/face_rules.h"
#include "state/sync/pulled/pulled_face_kinds.h"
#include "state/sync/pulled/pulled_face_parts.h"
#include "state/sync/pulled/pulled_rows.h"
#include "state/sync/pulled/pulled_tables.h"

namespace voma {
namespace {

// Holds the face stamps as they stood before anything of the record was merged. Both stay 0 when
// the book is not held here.
struct FaceStamps {
  std::int64_t nameAt = 0;
  std::int64_t currencyAt = 0;
};

// Merges the name and base currency, then the categories, and tells whether either part changed
// the book. Stamps are judged against `local`, not against the row as it stands now. Categories
// are merged even when the record has no "book" object; a book not held here takes nothing.
bool mergeCatalogFace(PulledContext& c, PulledRows& rows, const Json& record, FaceStamps local) {
  const Book* book = rows.book(c.bookId);
  if (!book) return false;
  bool taken = false;
  if (const auto face = record.find("book"); face != record.end() && face->is_object()) {
    // The currency is put in upper case before it is compared or checked, so a pulled "eur" counts
    // as "EUR".
    PulledFaceValues values{pulledText(*face, "name"), pulledStamp(*face, "nameAt"),
                            upperAscii(pulledText(*face, "baseCurrency")), pulledStamp(*face, "currencyAt")};
    FaceTaking taking;
    // Name and currency are decided apart: a newer name can be taken while the currency stays. An
    // empty or disallowed name is refused even when its stamp wins.
    taking.name = !faceNameProtected(c.batch, c.bookId) &&
                  takesBookField(values.nameAt, local.nameAt, values.name, book->name, false) &&
                  !values.name.empty() && isBookNameAllowed(values.name);
    // The currency has one condition more than the name: once the book has entries, no pulled
    // currency is taken, however new its stamp.
    taking.currency = !faceCurrencyProtected(c.batch, c.bookId) &&
                      takesBookField(values.currencyAt, local.currencyAt, values.currency, book->baseCurrency, false) &&
                      !values.currency.empty() && isBaseCurrencyAllowed(values.currency) &&
                      !rows.state().catalog.bookHasEntries(c.bookId);
    taken = takeFace(rows, c.bookId, values, taking);
  }
  if (const auto list = record.find("categories"); list != record.end() && list->is_array()) {
    // Header records carry categories too, so a shielded header makes the merge prefer the local
    // ones just as a shielded catalog does.
    const bool preferLocal = c.batch.skips(c.bookId, "header") || c.batch.skips(c.bookId, "catalog");
    // The merge stands left of `||` on purpose: with the operands swapped, a taken name or
    // currency would short-circuit it and the categories would be skipped.
    taken = mergePulledCategories(rows, c.batch, c.bookId, *list, preferLocal) || taken;
  }
  return taken;
}

// Serialized accounts of one book by id. Taken before and after the merge, the two maps let
// `accountsOutcome` compare contents without knowing the account's fields.
std::map<std::string, std::string> accountTexts(const std::vector<Account>& accounts, const std::string& bookId) {
  std::map<std::string, std::string> texts;
  for (const Account& account : accounts) {
    if (account.bookId == bookId) texts[account.id] = account.toJson().dump();
  }
  return texts;
}

// An account can be shielded under two keys, its entry in the catalog (id encoded) and its own
// record (id as it is); either one is enough.
bool accountProtected(const PullBatchWriter& batch, const std::string& bookId, const std::string& id) {
  return batch.skips(bookId, "catalog/accounts/" + catalogEncodeId(id)) || batch.skips(bookId, "account:" + id);
}

// The deleted account ids without the shielded ones, so a deletion does not remove an account that
// a local edit still protects.
std::set<std::string> accountTombstones(PulledContext& c, PulledRows& rows) {
  std::set<std::string> tombstones = syncDeletedIds(rows.records(c.bookId), "account");
  std::erase_if(tombstones, [&](const std::string& id) { return accountProtected(c.batch, c.bookId, id); });
  return tombstones;
}

// With an "accounts" list the pulled rows are merged by stamp and the deletions applied along the
// way; without one only the deletions are applied. The result compares the book's accounts before
// and after.
AccountsOutcome mergeCatalogAccounts(PulledContext& c, PulledRows& rows, const Json& record,
                                     const std::set<std::string>& tombstones) {
  std::vector<Account>& accounts = rows.state().core.rows().accounts;
  const auto before = accountTexts(accounts, c.bookId);
  const auto list = record.find("accounts");
  if (list != record.end() && list->is_array()) {
    std::vector<Account> pulled;
    for (Account& account : pulledRowsOf<Account>(*list, c.bookId, true)) {
      // Ids without the "acc-" prefix, the empty id among them, are passed over, and a deleted
      // account is dropped before the merge so that the list cannot bring it back.
      if (!account.id.starts_with("acc-") || tombstones.contains(account.id)) continue;
      if (!accountProtected(c.batch, c.bookId, account.id)) pulled.push_back(std::move(account));
    }
    SyncMergeOptions<Account> options;
    options.atOf = [](const Account& account) { return account.at; };
    options.deletedIds = tombstones;
    options.preserveLocalOrder = true;
    accounts = mergeSyncedById(
        c.bookId, [](const Account& account) { return account.bookId; },
        [](const Account& account) { return account.id; }, pulled, accounts, options);
  } else {
    // No list and no deletions leave the accounts as they are, so the empty outcome is returned
    // without marking the ids stale.
    if (tombstones.empty()) return {};
    std::erase_if(accounts, [&](const Account& a) { return a.bookId == c.bookId && tombstones.contains(a.id); });
  }
  rows.state().core.markIdsStale();
  return accountsOutcome(before, accountTexts(accounts, c.bookId));
}

void addOnce(std::vector<std::string>& keys, const std::string& key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

// The owner's device pushes back what the pulled catalog shows the server lacks:
// the header after a face change or a lost account, the access lists after a
// change of the tables, and the accounts whose buckets this device has no key for.
std::vector<std::string> ownerRepairs(PulledContext& c, const FaceMemory& memory, const Json& record, bool tables,
                                      bool face, const AccountsOutcome& accounts,
                                      const std::set<std::string>& tombstones) {
  std::vector<std::string> keys;
  if (face || accounts.shrank) keys.push_back("header");
  if (accounts.shrank || tables) keys.push_back("acl");
  // Without a lookup, or when it gives none, no account counts as keyed and the loop below takes
  // each listed one that passes the other tests.
  const std::optional<std::set<std::string>> keyed =
      memory.keyedBuckets ? memory.keyedBuckets(c.bookId) : std::nullopt;
  // Accounts the merge added or changed are pushed whether or not their bucket key is held; the
  // key test applies only to ids read from the record.
  std::vector<std::string> ids = accounts.added;
  ids.insert(ids.end(), accounts.changed.begin(), accounts.changed.end());
  if (const auto list = record.find("accounts"); list != record.end() && list->is_array()) {
    for (const Json& item : *list) {
      // An id that is no text names no account here; the rest of the list still counts.
      if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
      const std::string id = item["id"].get<std::string>();
      if (!id.starts_with("acc-") || tombstones.contains(id) || (keyed && keyed->contains(id))) continue;
      ids.push_back(id);
    }
  }
  // Repeats fall away here. Say no keys are known, acc-2 was changed and the list names acc-1 and
  // acc-2: the ids are acc-2, acc-1, acc-2, and the result is "account:acc-2", "account:acc-1",
  // "acl".
  std::vector<std::string> accountKeys;
  for (const std::string& id : ids) addOnce(accountKeys, "account:" + id);
  for (const std::string& key : accountKeys) addOnce(keys, key);
  if (!accountKeys.empty()) addOnce(keys, "acl");
  return keys;
}

}  // namespace

// Merges one record in a fixed order: local stamps, change records, tables, face, accounts, and
// last the repairs, which need the outcome of each merge before them.
void applyPulledCatalog(PulledContext& c, const Json& record, FaceMemory& memory) {
  if (!record.is_object()) return;
  PulledRows rows(c.state);
  const Book* book = rows.book(c.bookId);
  const FaceStamps local{book ? book->nameAt : 0, book ? book->currencyAt : 0};
  // Change records go in first because the category merge and the account tombstones below read
  // their deletions from the book's records.
  absorbPulledOps(rows, c.batch, c.bookId, pulledField(record, "records"));
  // From here on `applyPulledAcl` no longer merges tables from an access list of this book.
  memory.catalogSeen.insert(c.bookId);
  const bool tables = mergeCatalogTables(rows, c.bookId, record, c.batch.skips(c.bookId, "catalog"));
  const bool face = mergeCatalogFace(c, rows, record, local);
  // One set serves both the merge and the repairs, so an account deleted here is neither merged
  // back nor queued for a push.
  const std::set<std::string> tombstones = accountTombstones(c, rows);
  const AccountsOutcome accounts = mergeCatalogAccounts(c, rows, record, tombstones);
  // What came in is what the server holds: observed, so it is not sent back.
  rows.sync().stampCatalogEdits(c.bookId, true);
  // Repairs are left out during the join pull and on a device that does not own the book;
  // `queueRemote` may also be an empty function, which must not be called.
  if (rows.owns(c.bookId) && !c.joinPull && c.queueRemote) {
    const std::vector<std::string> keys = ownerRepairs(c, memory, record, tables, face, accounts, tombstones);
    if (!keys.empty()) c.queueRemote(keys);
  }
  c.batch.markDirty(c.bookId);
}

}  // namespace voma
