/*
 * Keeps books as sealed rows of one SQLite table, addressed by book, kind and id, and keeps the
 * wrapped keys that open them in the secret store. Opening a store settles the vault file first,
 * then the schema, the device key and the import of legacy files; the rest relies on that having
 * finished. Short work runs on the store's own connection, while the "aside" writes and the
 * deletion of a book go to a second store used on a worker. Coroutines that touch the store again
 * after a wait hold a watch on its lifetime and check it first.
 */
#include "domain/vault/book_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QScopeGuard>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <sstream>

#include "domain/common/damaged_copy.h"
#include "domain/common/one_thread_pool.h"
#include "domain/vault/config_records.h"
#include "domain/vault/ledger_snapshot_write.h"
#include "domain/vault/snapshot_shelf.h"
#include "domain/vault/row_listing.h"
#include "domain/crypto/row_sealer.h"
#include "domain/crypto/secret_store.h"
#include "domain/vault/sqlite_db.h"
#include "domain/common/state_error.h"
#include "domain/common/wire_id.h"

namespace voma {
namespace fs = std::filesystem;
namespace {

// 79 rows are opened on the calling thread, 80 already go to a worker.
constexpr std::int64_t kWorkerThreshold = 80;
constexpr std::int64_t kInlineProgressStep = 20;
constexpr std::int64_t kCipherChunk = 524288;
constexpr std::int64_t kReadPage = 2000;

// The table's primary key is book, kind and id, so writing a known id replaces its row, tombstone
// or not. SQLite deletes the old row and inserts another, which may get a new rowid; a paged
// listing can therefore meet the same id twice.
constexpr const char* kInsertRow =
    "INSERT OR REPLACE INTO blobs (book_id, kind, id, rev, v, nonce, mac, cipher, deleted) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The fields stand in the order of the select columns, because the readers fill them by position.
struct StoredRow {
  std::string id;
  std::int64_t rev = 0;
  std::int64_t v = 0;
  std::string nonce;
  std::string mac;
  std::string cipher;
  bool deleted = false;
};

// Rebuilds from the columns the object that BookCrypto opens. The deleted flag stays out of it: it
// is a column only, so marking a row as deleted needs no new sealing.
Json envelopeOf(const std::string& bookId, const std::string& kind, const StoredRow& row) {
  Json envelope = Json::object();
  envelope["v"] = row.v;
  envelope["bookId"] = bookId;
  envelope["kind"] = kind;
  envelope["rev"] = row.rev;
  envelope["nonce"] = row.nonce;
  envelope["mac"] = row.mac;
  envelope["cipher"] = row.cipher;
  return envelope;
}

// Rows of one book and kind, tombstones included; select columns id, rev, v, nonce, mac, cipher, deleted.
std::vector<StoredRow> readRows(SqliteStatement& stmt) {
  std::vector<StoredRow> rows;
  while (stmt.step()) {
    // A TEXT column in SQLite can still hold a blob, so the id's type is checked before it is
    // used.
    if (!stmt.isText(0)) continue;
    rows.push_back({stmt.text(0), stmt.integer(1), stmt.integer(2), stmt.text(3), stmt.text(4), stmt.text(5),
                    stmt.integer(6) != 0});
  }
  return rows;
}

// With a floor of 5, rows at 3 and 9 give 9, and no rows give 5. Callers pass tombstones too, so
// that a new revision also lies above those of deleted rows.
std::int64_t highestRev(const std::vector<StoredRow>& rows, std::int64_t floor) {
  for (const StoredRow& row : rows) floor = std::max(floor, row.rev);
  return floor;
}

// An empty file gives an empty string, not nothing: streaming no characters sets the fail bit on
// the text stream, while only the input stream is tested.
std::optional<std::string> readTextFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Only a wire id may name a book's folder: nothing else becomes a path.
bool isPlainFolderName(const std::string& name) { return isWireId(name); }

// A missing or non-integer revision counts as 1.
std::int64_t envelopeRev(const Json& envelope) {
  const auto it = envelope.find("rev");
  return it != envelope.end() && it->is_number_integer() ? it->get<std::int64_t>() : 1;
}

// A legacy file opened as a row envelope with the book key; nothing when it cannot be.
std::optional<std::pair<Json, std::int64_t>> openLegacyFile(const fs::path& path, const Bytes& bookKey) {
  const auto text = readTextFile(path);
  if (!text) return std::nullopt;
  // With exceptions turned off, text that is no JSON comes back as a discarded value and is
  // handled like any other unusable file.
  const Json envelope = Json::parse(*text, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return std::nullopt;
  auto payload = BookCrypto::open(bookKey, envelope);
  if (!payload) return std::nullopt;
  return std::make_pair(std::move(*payload), envelopeRev(envelope));
}

// Compares the written form, which is stricter than comparing values: 1 and 1.0 are equal as JSON
// numbers but differ as text, so that change is still stored.
bool sameCompactText(const std::optional<Json>& stored, const Json& payload) {
  return stored && stored->dump() == payload.dump();
}

// Orders by UTF-16 code units, which is not the byte order of UTF-8: U+1F600 starts with the unit
// D83D and comes before U+FF21, although its UTF-8 bytes start with F0 and sort after EF.
bool utf16Less(const std::string& a, const std::string& b) {
  return QString::fromStdString(a) < QString::fromStdString(b);
}

// Copies into a file beside the vault and renames it at the end, so that a copy cut short is never
// taken for the vault. A leftover from an earlier attempt has to go first, since VACUUM INTO
// refuses a target that already has content. The inner block closes the source before the rename.
void copyOlderVault(const fs::path& older, const fs::path& vault) {
  const fs::path temp = vault.string() + ".migrating";
  fs::remove(temp);
  {
    SqliteDb source(older, SqliteDb::Mode::readOnly);
    source.prepare("VACUUM INTO ?").bind(1, temp.string()).run();
  }
  fs::rename(temp, vault);
}

// The first folder that holds a vault file wins and the later ones are not looked at. Paths are
// normalised before they are compared, so "/a/./b" and "/a/b" are tried once.
void migrateOlderVault(const BookStorePaths& paths, const fs::path& vault) {
  std::vector<fs::path> seen;
  for (const fs::path& dir : paths.olderVaultDirs) {
    const fs::path candidate = (dir / kVaultFileName).lexically_normal();
    if (std::find(seen.begin(), seen.end(), candidate) != seen.end()) continue;
    seen.push_back(candidate);
    if (!fs::is_regular_file(candidate)) continue;
    copyOlderVault(candidate, vault);
    return;
  }
}

// Why an existing vault file cannot be the vault; nothing when it can.
enum class VaultDamage { empty, noRowTable, noDatabase };

const char* damageText(VaultDamage damage) {
  switch (damage) {
    case VaultDamage::empty:
      return "the file is empty";
    case VaultDamage::noRowTable:
      return "it holds no table of rows";
    case VaultDamage::noDatabase:
      break;
  }
  return "it is no readable database";
}

// Only reads the file.
std::optional<VaultDamage> vaultDamage(const fs::path& vault) {
  // Tested before SQLite sees the file, because SQLite takes a file of zero bytes for a valid,
  // empty database.
  if (fs::file_size(vault) == 0) return VaultDamage::empty;
  try {
    SqliteDb db(vault, SqliteDb::Mode::readOnly);
    if (!db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'blobs'").step()) {
      return VaultDamage::noRowTable;
    }
  } catch (const SqliteError& error) {
    // Other SQLite errors say nothing about the content, so they are passed on instead of being
    // reported as damage.
    if (!error.fileDamaged()) throw;
    return VaultDamage::noDatabase;
  }
  return std::nullopt;
}

// A vault file that is no vault stops the start, after a copy of it was kept aside:
// opening it as an empty vault would show no books, and later writes would bury
// what is left in it. Only an empty or table-less file in a home that never got its
// device key (its first start stopped early) held nothing, and becomes the vault.
QCoro::Task<void> refuseDamagedVault(SecretStore& secrets, const fs::path& vault) {
  const auto damage = vaultDamage(vault);
  if (!damage) co_return;
  // A file that is no database is refused whether or not there is a device key; the key only
  // decides about the empty and the table-less file.
  if (*damage != VaultDamage::noDatabase) {
    const auto deviceKey = co_await secrets.read(kDeviceKeyEntry);
    if (!deviceKey || deviceKey->empty()) co_return;
  }
  const std::string reason = std::string("the vault is damaged: ") + damageText(*damage);
  std::string kept;
  try {
    kept = keepDamagedCopy(vault).filename().string();
  } catch (const fs::filesystem_error& error) {
    // The start stops in this case too; the message then says why there is no copy.
    throw StateError(reason + "; no copy of it could be kept (" + error.what() + ")");
  }
  qWarning().noquote() << "voma vault: damaged, a copy is kept as" << QString::fromStdString(kept);
  throw StateError(reason + "; a copy is kept as " + kept);
}

// Runs at every open, so each statement has to be harmless on a vault that already has the table;
// an older vault gains a missing index this way. A user_version of 0 is what SQLite reports for a
// new database, and it is raised to 1 just once.
void createSchema(SqliteDb& db) {
  auto version = db.prepare("PRAGMA user_version");
  const std::int64_t current = version.step() ? version.integer(0) : 0;
  db.exec(
      "CREATE TABLE IF NOT EXISTS blobs (book_id TEXT NOT NULL, kind TEXT NOT NULL, id TEXT NOT NULL, "
      "rev INTEGER NOT NULL, v INTEGER NOT NULL, nonce TEXT NOT NULL, mac TEXT NOT NULL, cipher TEXT NOT NULL, "
      "deleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (book_id, kind, id))");
  db.exec("CREATE INDEX IF NOT EXISTS blobs_book_kind ON blobs(book_id, kind, deleted)");
  // Lists a kind's live rows with their ids and nonces without reading the rows.
  db.exec("CREATE INDEX IF NOT EXISTS blobs_live_marks ON blobs(book_id, kind, deleted, id, nonce)");
  if (current == 0) db.exec("PRAGMA user_version = 1");
}

// A row that does not open does not stop the listing: its id goes to unopened and the order of the
// others is kept. afterRow gets the number of rows handled, starting at 1, and unopened rows count
// as well. No store is touched here, which lets a worker run it.
PayloadListing openAll(const Bytes& key, const std::string& bookId, const std::string& kind,
                       const std::vector<StoredRow>& rows, const std::function<void(std::int64_t)>& afterRow) {
  PayloadListing out;
  out.items.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (auto payload = BookCrypto::open(key, envelopeOf(bookId, kind, rows[i]))) {
      out.items.push_back({rows[i].id, std::move(*payload)});
    } else {
      out.unopened.push_back(rows[i].id);
    }
    if (afterRow) afterRow(static_cast<std::int64_t>(i) + 1);
  }
  return out;
}

// Of rows listed twice (written again while the listing paused) the later copy stays.
void keepLatestCopies(std::vector<StoredRow>& rows) {
  // For the ids a, b, a the map ends as a = 2 and b = 1, so index 0 is dropped and b, a remain. As
  // many ids as rows means there was no duplicate, and the rows stay untouched.
  std::unordered_map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < rows.size(); ++i) last[rows[i].id] = i;
  if (last.size() == rows.size()) return;
  std::vector<StoredRow> kept;
  kept.reserve(last.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (last[rows[i].id] == i) kept.push_back(std::move(rows[i]));
  }
  rows = std::move(kept);
}

}  // namespace

BookStorePaths BookStorePaths::standard() {
  BookStorePaths paths;
  paths.appSupportDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  paths.documentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  paths.olderVaultDirs.push_back(fs::current_path() / kOlderDatabasesFolder);
  // The program's folder is known only while an application object exists; without one, just the
  // working folder is searched. The working folder also comes first, so its vault wins when both
  // have one.
  if (QCoreApplication::instance()) {
    paths.olderVaultDirs.push_back(fs::path(QCoreApplication::applicationDirPath().toStdString()) /
                                   kOlderDatabasesFolder);
  }
  return paths;
}

// The vault path and the snapshot folder are built from paths_, because the parameter has been
// moved from by then; paths_ must therefore stay declared before those members in the class.
BookStore::BookStore(std::shared_ptr<SecretStore> secrets, BookStorePaths paths, std::unique_ptr<SqliteDb> db)
    : secrets_(std::move(secrets)),
      paths_(std::move(paths)),
      vaultPath_(paths_.appSupportDir / kVaultFileName),
      db_(std::move(db)),
      snapshots_(std::make_shared<SnapshotShelf>(paths_.appSupportDir / kLedgerSnapshotsFolderName)) {}

BookStore::~BookStore() {
  // Ended before anything else goes, so that a coroutine still waiting finds out at its next check
  // instead of using a store that is gone.
  lifetime_.end();
  wipeBytes(deviceKey_);
}

QCoro::Task<std::unique_ptr<BookStore>> BookStore::open(bool vaultExpected) {
  co_return co_await open(vomaSecretStore(), BookStorePaths::standard(), vaultExpected);
}

QCoro::Task<std::unique_ptr<BookStore>> BookStore::open(std::shared_ptr<SecretStore> secrets, BookStorePaths paths,
                                                        bool vaultExpected) {
  // The order matters: the folder has to exist before an older vault can be copied into it, the
  // damage check has to see the file before readWriteCreate could create one, and the table has to
  // exist before hasRows() asks for it.
  fs::create_directories(paths.appSupportDir);
  const fs::path vault = paths.appSupportDir / kVaultFileName;
  if (!fs::exists(vault)) migrateOlderVault(paths, vault);
  // A fresh vault here would show the books empty, and their next writes would
  // bury the chance of putting the lost file back.
  if (vaultExpected && !fs::exists(vault)) throw StateError("the vault is damaged: the file is missing");
  if (fs::exists(vault)) co_await refuseDamagedVault(*secrets, vault);
  auto db = std::make_unique<SqliteDb>(vault, SqliteDb::Mode::readWriteCreate);
  createSchema(*db);
  std::unique_ptr<BookStore> store(new BookStore(secrets, std::move(paths), std::move(db)));

  // A store that cannot answer throws here: a new key would make every book unreadable.
  const auto stored = co_await secrets->read(kDeviceKeyEntry);
  if (stored && !stored->empty()) {
    auto key = base64ToBytes(*stored);
    if (!key || key->size() != BookCrypto::kKeySize) throw StateError("Device key is unreadable");
    store->deviceKey_ = std::move(*key);
  } else {
    // A new key could not open the rows already there, so one is made only for a vault without
    // rows.
    if (store->hasRows()) throw StateError("Device key missing");
    store->deviceKey_ = BookCrypto::newBmk();
    co_await secrets->write(kDeviceKeyEntry, bytesToBase64(store->deviceKey_));
  }
  // Comes after the device key is set, because the import unwraps each book key with it.
  co_await store->importLegacyBooks_();
  co_return store;
}

// Tombstones count as well, so a vault that holds nothing but deleted rows still does not get a
// new device key.
bool BookStore::hasRows() { return db_->prepare("SELECT 1 FROM blobs LIMIT 1").step(); }

QCoro::Task<void> BookStore::importLegacyBooks_() {
  const LifeWatch alive = lifetime_.watch();
  const fs::path folder = paths_.documentsDir / kLegacyBooksFolderName;
  if (!fs::is_directory(folder)) co_return;
  // The folders are collected first, since the loop below removes some of them and a directory
  // iterator gives no firm promise about entries that change under it.
  std::vector<fs::path> books;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory()) books.push_back(entry.path());
  }
  for (const fs::path& bookDir : books) {
    const std::string bookId = bookDir.filename().string();
    if (!isWireId(bookId)) continue;
    auto bookKey = co_await loadDeviceWrap(bookId);
    alive.check();
    // Without its key the book's files cannot be opened, so the folder stays for a later start.
    if (!bookKey) continue;
    // Each file goes once its rows are in the vault; the folder goes only when
    // nothing is left in it, so nothing that could not be moved is lost.
    const fs::path configFile = bookDir / "config.enc";
    if (auto config = openLegacyFile(configFile, *bookKey)) {
      // Stored in the old one-piece form under the id "meta"; readConfigPayload finds no
      // storageFormat in it and splits it into parts at the first read.
      putPayload(*bookKey, bookId, "meta", "config", config->first, config->second);
      fs::remove(configFile);
    }
    const fs::path ledgerFile = bookDir / "ledger.enc";
    if (auto ledger = openLegacyFile(ledgerFile, *bookKey)) {
      SqliteTransaction transaction(*db_);
      // The count runs on through the three lists: a file at revision 7 with two transactions and
      // one document gives rows at 8, 9 and 10.
      std::int64_t rev = ledger->second;
      for (const auto& [list, kind] : {std::pair{"transactions", "tx"}, {"bookDocs", "doc"}, {"shortcuts", "shortcut"}}) {
        const auto items = ledger->first.find(list);
        if (items == ledger->first.end() || !items->is_array()) continue;
        for (const Json& item : *items) {
          if (!item.is_object()) continue;
          const auto id = item.find("id");
          if (id == item.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
          putPayload(*bookKey, bookId, id->get<std::string>(), kind, item, ++rev);
        }
      }
      // Committed before the file is removed; the other way round, a failed commit would lose
      // both.
      transaction.commit();
      fs::remove(ledgerFile);
    }
    wipeBytes(*bookKey);
    std::error_code ignored;
    // is_empty gives false when it fails, so a folder that cannot be looked into is kept.
    if (fs::is_empty(bookDir, ignored)) fs::remove_all(bookDir, ignored);
  }
}

// Clears snapshots, rows and legacy files. The legacy folder has to go as well, or the next open
// could import its books again. Entries in the secret store are left as they are.
void BookStore::wipeAll() {
  snapshots_->dropAll();
  db_->exec("DELETE FROM blobs");
  const fs::path folder = paths_.documentsDir / kLegacyBooksFolderName;
  if (fs::exists(folder)) fs::remove_all(folder);
}

// The rows go before the keys, so a deletion that stops halfway leaves keys without rows rather
// than rows that nothing can open. The snapshot is dropped first of all, before the wait for the
// writer begins.
QCoro::Task<void> BookStore::deleteBook(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  snapshots_->drop(bookId);
  // A large book's rows take the vault longer than a frame to delete: its writer
  // does it, after the writes queued before.
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QCoro::Task<bool> deleting = aside_<bool>([bookId](BookStore& writer) {
    writer.db_->prepare("DELETE FROM blobs WHERE book_id = ?").bind(1, bookId).run();
    return true;
  });
  co_await std::move(deleting);
  alive.check();
  co_await secrets_->remove("bmk_" + bookId);
  alive.check();
  co_await secrets_->remove("abmk_" + bookId);
  alive.check();
  co_await secrets_->remove("pin_" + bookId);
  alive.check();
  // The id is about to become part of a path given to remove_all; an id such as ".." must not get
  // that far. Rows and secrets are deleted for other ids too, as there the id is only a value.
  if (!isPlainFolderName(bookId)) co_return;
  const fs::path folder = paths_.documentsDir / kLegacyBooksFolderName / bookId;
  if (fs::exists(folder)) fs::remove_all(folder);
}

bool BookStore::hasBookRows(const std::string& bookId) {
  return db_->prepare("SELECT 1 FROM blobs WHERE book_id = ? LIMIT 1").bind(1, bookId).step();
}

// False means either a live row or no row at all; only a tombstone gives true.
bool BookStore::isDeletedMarker(const std::string& bookId, const std::string& kind, const std::string& id) {
  auto stmt = db_->prepare("SELECT deleted FROM blobs WHERE book_id = ? AND kind = ? AND id = ?");
  stmt.bind(1, bookId).bind(2, kind).bind(3, id);
  return stmt.step() && stmt.integer(0) != 0;
}

// Takes the highest revision of each side, tombstones included, so that a deletion moves the mark
// too. With config at 4, config_part at 6, tx at 9 and local_transfer at 12 the result is config 6
// and ledger 9: local_transfer counts for neither side, while a kind not named here counts for the
// ledger.
RevisionMarks BookStore::revisionMarks(const std::string& bookId) {
  RevisionMarks marks;
  auto stmt = db_->prepare("SELECT kind, rev FROM blobs WHERE book_id = ?");
  stmt.bind(1, bookId);
  while (stmt.step()) {
    const std::string kind = stmt.text(0);
    const std::int64_t rev = stmt.integer(1);
    if (kind == "config" || kind == "config_part") {
      marks.config = std::max(marks.config, rev);
    } else if (kind != "local_transfer") {
      marks.ledger = std::max(marks.ledger, rev);
    }
  }
  return marks;
}

// Expects an envelope with all five fields present and of the right type, as seal makes it:
// operator[] on a const object does not cope with a missing key.
void BookStore::insertRow_(const std::string& bookId, const std::string& kind, const std::string& id,
                           const Json& envelope, bool deleted) {
  auto stmt = db_->prepare(kInsertRow);
  stmt.bind(1, bookId).bind(2, kind).bind(3, id);
  stmt.bind(4, envelope["rev"].get<std::int64_t>()).bind(5, envelope["v"].get<std::int64_t>());
  stmt.bind(6, envelope["nonce"].get_ref<const std::string&>());
  stmt.bind(7, envelope["mac"].get_ref<const std::string&>());
  stmt.bind(8, envelope["cipher"].get_ref<const std::string&>());
  stmt.bind(9, std::int64_t{deleted ? 1 : 0});
  stmt.run();
}

// Opens no transaction, so a caller that writes several rows as one unit has to hold one. The
// revision is stored as given, without a look at the row being replaced. With deleted set, the row
// is a tombstone that still carries a sealed payload.
void BookStore::putPayload(const Bytes& key, const std::string& bookId, const std::string& id,
                           const std::string& kind, const Json& payload, std::int64_t rev, bool deleted) {
  insertRow_(bookId, kind, id, BookCrypto::seal(key, bookId, kind, payload, rev), deleted);
}

// Fetches a long text in pieces instead of one large value. substr counts from 1, so a text of
// 1,200,000 characters is read at 1, 524289 and 1048577. A missing or deleted row has no length
// and gives an empty string.
std::string BookStore::readCipher_(const std::string& bookId, const std::string& kind, const std::string& id) {
  auto length = db_->prepare(
      "SELECT length(cipher) AS n FROM blobs WHERE book_id = ? AND kind = ? AND id = ? AND deleted = 0");
  length.bind(1, bookId).bind(2, kind).bind(3, id);
  const std::int64_t total = length.step() ? length.integer(0) : 0;
  std::string cipher;
  if (total <= 0) return cipher;
  auto item = db_->prepare(
      "SELECT substr(cipher, ?, ?) AS c FROM blobs WHERE book_id = ? AND kind = ? AND id = ? AND deleted = 0");
  for (std::int64_t start = 1; start <= total; start += kCipherChunk) {
    // SQLite takes no new bindings while a statement is still in the middle of a run.
    item.reset();
    item.bind(1, start).bind(2, kCipherChunk).bind(3, bookId).bind(4, kind).bind(5, id);
    if (!item.step()) break;
    const std::string chunk = item.text(0);
    if (chunk.empty()) break;
    cipher += chunk;
  }
  return cipher;
}

// Reads everything but the cipher first and then fetches that in pieces. A missing row, a
// tombstone and a row that the key does not open all give nothing, so a caller cannot tell them
// apart here.
std::optional<Json> BookStore::readPayload(const Bytes& key, const std::string& bookId, const std::string& id,
                                           const std::string& kind) {
  auto stmt = db_->prepare(
      "SELECT book_id, kind, id, rev, v, nonce, mac FROM blobs "
      "WHERE book_id = ? AND kind = ? AND id = ? AND deleted = 0 LIMIT 1");
  stmt.bind(1, bookId).bind(2, kind).bind(3, id);
  if (!stmt.step()) return std::nullopt;
  StoredRow row{id, stmt.integer(3), stmt.integer(4), stmt.text(5), stmt.text(6), {}, false};
  row.cipher = readCipher_(bookId, kind, id);
  return BookCrypto::open(key, envelopeOf(stmt.text(0), stmt.text(1), row));
}

// Ids are stored in the clear, so no book key is needed. Tombstones are left out.
std::vector<std::string> BookStore::payloadIds(const std::string& bookId, const std::string& kind) {
  auto stmt = db_->prepare("SELECT id FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0");
  stmt.bind(1, bookId).bind(2, kind);
  std::vector<std::string> ids;
  while (stmt.step()) {
    if (stmt.isText(0)) ids.push_back(stmt.text(0));
  }
  return ids;
}

// Drops the ids of rows that did not open; a caller that has to know about them uses
// listPayloadItems.
QCoro::Task<std::vector<Json>> BookStore::listPayloads(Bytes key, std::string bookId, std::string kind,
                                                       Progress onProgress) {
  PayloadListing listing = co_await listPayloadItems(std::move(key), std::move(bookId), std::move(kind),
                                                     std::move(onProgress));
  std::vector<Json> payloads;
  payloads.reserve(listing.items.size());
  for (PayloadItem& item : listing.items) payloads.push_back(std::move(item.payload));
  co_return payloads;
}

QCoro::Task<PayloadListing> BookStore::listPayloadItems(Bytes key, std::string bookId, std::string kind,
                                                        Progress onProgress) {
  const LifeWatch alive = lifetime_.watch();
  // Read in pages with the event loop running between them, so that a large
  // book does not hold up the UI thread while its rows are fetched.
  std::vector<StoredRow> rows;
  // Each page goes on after the last rowid seen, so rows written during a pause do not shift the
  // pages as an offset would. 4500 rows come as 2000, 2000 and 500, and the short page ends the
  // loop; exactly 4000 need a third, empty page.
  std::int64_t after = 0;
  for (;;) {
    std::int64_t read = 0;
    {
      // Lives in a block of its own so that the read is finished before the pause, when other work
      // may write to the same connection.
      auto stmt = db_->prepare(
          "SELECT id, rev, v, nonce, mac, cipher, deleted, rowid FROM blobs "
          "WHERE book_id = ? AND kind = ? AND deleted = 0 AND rowid > ? ORDER BY rowid LIMIT ?");
      stmt.bind(1, bookId).bind(2, kind).bind(3, after).bind(4, kReadPage);
      while (stmt.step()) {
        // Counted before the id is checked: a skipped row must not make a full page look short and
        // end the listing early.
        ++read;
        after = stmt.integer(7);
        if (!stmt.isText(0)) continue;
        rows.push_back({stmt.text(0), stmt.integer(1), stmt.integer(2), stmt.text(3), stmt.text(4), stmt.text(5),
                        stmt.integer(6) != 0});
      }
    }
    if (read < kReadPage) break;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    alive.check();
  }
  keepLatestCopies(rows);
  const auto total = static_cast<std::int64_t>(rows.size());
  if (total == 0) co_return PayloadListing{};
  // Reported only when there are rows; an empty listing makes no progress call.
  if (onProgress) onProgress(0, total);

  PayloadListing listing;
  if (total < kWorkerThreshold) {
    for (std::int64_t i = 0; i < total; ++i) {
      const StoredRow& row = rows[static_cast<std::size_t>(i)];
      if (auto payload = BookCrypto::open(key, envelopeOf(bookId, kind, row))) {
        listing.items.push_back({row.id, std::move(*payload)});
      } else {
        listing.unopened.push_back(row.id);
      }
      const std::int64_t done = i + 1;
      // For 50 rows this reports 20, 40 and 50. The pause lets the event loop show the progress;
      // without a callback the rows are opened in one go.
      if (onProgress && (done % kInlineProgressStep == 0 || done == total)) {
        onProgress(done, total);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        alive.check();
      }
    }
  } else {
    // The worker gets copies of the key and the rows and reports back only
    // through events posted to this context, which lives on the calling thread.
    QObject context;
    // About forty reports whatever the size: 1000 rows give a step of 25.
    const std::int64_t step = std::max<std::int64_t>(1, total / 40);
    auto report = [&context, onProgress, total, step](std::int64_t done) {
      if (!onProgress || (done % step != 0 && done != total)) return;
      // This runs on the worker, so the callback is queued to the context's thread and never
      // called from here.
      QMetaObject::invokeMethod(&context, [onProgress, done, total] { onProgress(done, total); }, Qt::QueuedConnection);
    };
    // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
    // The result travels in a shared pointer: a future hands out copies, and a
    // copy of every payload would be made on this thread.
    QFuture<std::shared_ptr<PayloadListing>> worker =
        QtConcurrent::run([key, bookId, kind, rows = std::move(rows), report]() mutable {
          auto opened = std::make_shared<PayloadListing>(openAll(key, bookId, kind, rows, report));
          wipeBytes(key);
          return opened;
        });
    const std::shared_ptr<PayloadListing> opened = co_await worker;
    alive.check();
    listing = std::move(*opened);
    // Delivers reports still in the queue while the context exists; those left over would vanish
    // with it, and the last one, done equal to total, could be missing.
    QCoreApplication::sendPostedEvents(&context);
  }
  wipeBytes(key);
  co_return listing;
}

QCoro::Task<std::vector<std::shared_ptr<const RowListing>>> BookStore::listRows(std::string bookId,
                                                                                std::vector<std::string> kinds) {
  using Listings = std::vector<std::shared_ptr<const RowListing>>;
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QFuture<Listings> worker = QtConcurrent::run([vault = vaultPath_, shelf = snapshots_, bookId, kinds] {
    // The worker holds copies and a shared shelf instead of this store, so the store may go while
    // it reads. If the look for the snapshot file fails, it counts as not there.
    std::error_code unknown;
    const bool snapshotted = shelf && std::filesystem::exists(shelf->fileOf(bookId), unknown);
    Listings listings;
    for (const std::string& kind : kinds) {
      // Marks are listed only for transactions of a book that has a snapshot; the other listings
      // skip them.
      const auto marks = snapshotted && kind == "tx" ? RowListing::Marks::listed : RowListing::Marks::skipped;
      listings.push_back(std::make_shared<const RowListing>(vault, bookId, kind, marks));
    }
    return listings;
  });
  co_return co_await worker;
}

namespace {

// One snapshot written at a time, beside the workers that open books.
QThreadPool& snapshotWritingPool() {
  static OneThreadPool pool;
  return pool;
}

}  // namespace

QCoro::Task<bool> BookStore::writeLedgerSnapshot(Bytes key, std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  // The ticket is taken before the rows are read: a removal after it keeps the
  // snapshot from landing.
  SnapshotShelf::Ticket ticket = snapshots_->ticket(bookId);
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it. The
  // failure travels back as a value: a future would not hand it over whole.
  QFuture<std::pair<bool, std::exception_ptr>> writing =
      QtConcurrent::run(&snapshotWritingPool(), [vault = vaultPath_, shelf = snapshots_, ticket = std::move(ticket),
                                                 key = std::move(key)]() mutable {
        // Wipes the worker's key on each way out, a failure included.
        const auto wiped = qScopeGuard([&] { wipeBytes(key); });
        try {
          // The namespace is needed: without it the name would find this class's member of the
          // same name.
          return std::make_pair(voma::writeLedgerSnapshot(vault, *shelf, ticket, key), std::exception_ptr());
        } catch (...) {
          return std::make_pair(false, std::current_exception());
        }
      });
  const auto [kept, failure] = co_await writing;
  alive.check();
  if (failure) std::rethrow_exception(failure);
  co_return kept;
}

// Rows of kind tx at rev + 1, rev + 2, … in one transaction of the connection.
static std::int64_t writeTxBatch(SqliteDb& db, const Bytes& key, const std::string& bookId,
                          const std::vector<PayloadItem>& items, std::int64_t rev) {
  // Without items no transaction is opened and the revision comes back as it was; otherwise the
  // result is the last revision used.
  if (items.empty()) return rev;
  SqliteTransaction transaction(db);
  auto stmt = db.prepare(kInsertRow);
  RowSealer sealer(key, bookId, "tx");
  for (const PayloadItem& item : items) {
    const RowSealer::SealedRow sealed = sealer.seal(item.payload);
    stmt.reset();
    // Binds the format number and, below, the deleted flag directly, since the sealer yields only
    // the sealed parts. An id that had a tombstone becomes a live row again.
    stmt.bind(1, bookId).bind(2, "tx").bind(3, item.id).bind(4, ++rev).bind(5, std::int64_t{1});
    stmt.bind(6, sealed.nonce);
    stmt.bind(7, sealed.mac);
    stmt.bind(8, sealed.cipher);
    stmt.bind(9, std::int64_t{0});
    stmt.run();
  }
  transaction.commit();
  return rev;
}

std::int64_t BookStore::putPayloadBatch(const Bytes& key, const std::string& bookId,
                                        const std::vector<PayloadItem>& items, std::int64_t rev) {
  return writeTxBatch(*db_, key, bookId, items, rev);
}

// Document, transaction and fees share one revision, unlike a batch, where each row gets its own.
// They land together: a fee without an id throws before the commit, so the document is not left
// settled without its transactions.
void BookStore::putDocSettlement(const Bytes& key, const std::string& bookId, const std::string& docId,
                                 const Json& doc, const std::string& txId, const Json& tx,
                                 const std::vector<Json>& fees, std::int64_t rev) {
  SqliteTransaction transaction(*db_);
  putPayload(key, bookId, docId, "doc", doc, rev);
  putPayload(key, bookId, txId, "tx", tx, rev);
  for (const Json& fee : fees) {
    const auto id = fee.find("id");
    if (id == fee.end() || !id->is_string()) throw StateError("Fee transaction without id");
    putPayload(key, bookId, id->get<std::string>(), "tx", fee, rev);
  }
  transaction.commit();
}

// Makes the live rows of a kind match the items. Take rev 5, stored a at 7, b at 3 and c at 2,
// items a (unchanged) and d, and keep holding c: counting starts at 7, b becomes a tombstone at 8,
// d is written at 9, a and c stay as they are, and 9 is returned.
std::int64_t BookStore::replaceKind(const Bytes& key, const std::string& bookId,
                                    const std::vector<PayloadItem>& items, const std::string& kind,
                                    std::int64_t rev, const std::set<std::string>& keep) {
  // Checked before anything is written: a second copy of an id would be compared with the same old
  // row and then overwrite the first.
  std::set<std::string> ids;
  for (const PayloadItem& item : items) {
    if (!ids.insert(item.id).second) throw StateError("Duplicate payload ID");
  }
  SqliteTransaction transaction(*db_);
  auto select = db_->prepare(
      "SELECT id, rev, v, nonce, mac, cipher, deleted FROM blobs WHERE book_id = ? AND kind = ?");
  select.bind(1, bookId).bind(2, kind);
  const std::vector<StoredRow> rows = readRows(select);
  std::int64_t r = highestRev(rows, rev);

  // Points into rows, which must not change from here on. An item whose stored row is a tombstone
  // gets no entry, so it is written without a comparison.
  std::map<std::string, const StoredRow*> live;
  auto tombstone = db_->prepare("UPDATE blobs SET deleted = 1, rev = ? WHERE book_id = ? AND kind = ? AND id = ?");
  for (const StoredRow& row : rows) {
    if (row.deleted) continue;
    if (ids.count(row.id)) {
      live[row.id] = &row;
      continue;
    }
    if (keep.count(row.id)) continue;
    tombstone.reset();
    tombstone.bind(1, ++r).bind(2, bookId).bind(3, kind).bind(4, row.id).run();
  }
  for (const PayloadItem& item : items) {
    if (const auto found = live.find(item.id); found != live.end()) {
      const auto stored = BookCrypto::open(key, envelopeOf(bookId, kind, *found->second));
      // A row that does not open stops the whole replacement, since overwriting it would lose
      // content that nobody could compare.
      if (!stored) throw StateError("Cannot decrypt payload: " + item.id);
      // An unchanged payload keeps its revision, so the row does not look changed to anyone who
      // compares revisions.
      if (sameCompactText(stored, item.payload)) continue;
    }
    putPayload(key, bookId, item.id, kind, item.payload, ++r);
  }
  transaction.commit();
  return r;
}

// Stores a configuration as one row per part plus a "meta" row that lists the part ids. The caller
// holds the transaction. Only what changed gets a new revision, counted up from the highest of rev
// and the stored rows, and the last one used is returned.
std::int64_t BookStore::writeConfigRows_(const Bytes& key, const std::string& bookId, const Json& config,
                                         std::int64_t rev) {
  const std::vector<ConfigPart> parts = splitConfigRecords(config);
  auto select = db_->prepare(
      "SELECT id, rev, v, nonce, mac, cipher, deleted, kind FROM blobs WHERE book_id = ? AND kind IN (?, ?)");
  select.bind(1, bookId).bind(2, "config").bind(3, "config_part");
  std::map<std::pair<std::string, std::string>, StoredRow> stored;
  std::int64_t r = rev;
  while (select.step()) {
    StoredRow row{select.text(0), select.integer(1), select.integer(2), select.text(3),
                  select.text(4), select.text(5),    select.integer(6) != 0};
    r = std::max(r, row.rev);
    stored[{select.text(7), row.id}] = std::move(row);
  }

  std::set<std::string> partIds;
  for (const ConfigPart& part : parts) partIds.insert(part.id);
  auto remove = db_->prepare("DELETE FROM blobs WHERE book_id = ? AND kind = ? AND id = ?");
  for (const auto& [kindAndId, row] : stored) {
    // Parts no longer in the configuration are deleted outright, not marked as replaceKind does:
    // the id list in the meta row already tells which parts belong.
    if (kindAndId.first != "config_part" || partIds.count(kindAndId.second)) continue;
    remove.reset();
    remove.bind(1, bookId).bind(2, "config_part").bind(3, kindAndId.second).run();
  }

  const auto save = [&](const std::string& kind, const std::string& id, const Json& payload) {
    const auto found = stored.find({kind, id});
    // A tombstone is not compared but written over as a live row.
    if (found != stored.end() && !found->second.deleted) {
      const auto current = BookCrypto::open(key, envelopeOf(bookId, kind, found->second));
      if (!current) throw StateError("Cannot decrypt configuration entity: " + id);
      if (sameCompactText(current, payload)) return;
    }
    putPayload(key, bookId, id, kind, payload, ++r);
  };
  for (const ConfigPart& part : parts) save("config_part", part.id, part.payload);
  // The set is in byte order and is sorted again by UTF-16 units. A fixed order matters: the meta
  // row is compared as text, and the same ids in another order would count as a change.
  std::vector<std::string> sortedIds(partIds.begin(), partIds.end());
  std::sort(sortedIds.begin(), sortedIds.end(), utf16Less);
  save("config", "meta", Json{{"storageFormat", 2}, {"ids", sortedIds}});
  return r;
}

std::int64_t BookStore::writeConfigPayload(const Bytes& key, const std::string& bookId, const Json& config,
                                           std::int64_t rev) {
  // One transaction around parts and meta row, so that the id list never names a part that is not
  // stored.
  SqliteTransaction transaction(*db_);
  const std::int64_t r = writeConfigRows_(key, bookId, config, rev);
  transaction.commit();
  return r;
}

std::optional<Json> BookStore::readConfigPayload(const Bytes& key, const std::string& bookId) {
  // Covers reading as well: the meta row and the parts have to come from the same state of the
  // vault, and an old configuration is rewritten on the way.
  SqliteTransaction transaction(*db_);
  auto select = db_->prepare(
      "SELECT id, rev, v, nonce, mac, cipher, deleted FROM blobs "
      "WHERE book_id = ? AND kind = ? AND id = ? AND deleted = 0");
  select.bind(1, bookId).bind(2, "config").bind(3, "meta");
  const std::vector<StoredRow> metaRows = readRows(select);
  if (metaRows.empty()) return std::nullopt;
  const auto meta = BookCrypto::open(key, envelopeOf(bookId, "config", metaRows.front()));
  if (!meta) throw StateError("Cannot decrypt book configuration");

  // The old one-piece form: it is split and stored anew, and the caller gets it as it was read.
  // The 0 is only a floor: with the old row at revision 4, the first part is written at 5 and the
  // meta row last.
  if (!meta->contains("storageFormat")) {
    writeConfigRows_(key, bookId, *meta, 0);
    transaction.commit();
    return meta;
  }
  const Json& format = (*meta)["storageFormat"];
  const auto ids = meta->find("ids");
  if (!format.is_number() || format != 2 || ids == meta->end() || !ids->is_array()) {
    throw StateError("Unsupported book configuration format");
  }
  auto partsSelect = db_->prepare(
      "SELECT id, rev, v, nonce, mac, cipher, deleted FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0");
  partsSelect.bind(1, bookId).bind(2, "config_part");
  std::map<std::string, StoredRow> partRows;
  for (StoredRow& row : readRows(partsSelect)) partRows[row.id] = std::move(row);

  // Parts are gathered in the order of the id list, not of the table. A listed part that is
  // missing or does not open throws, so a configuration with holes is never returned; a part that
  // is not listed is ignored.
  std::vector<Json> payloads;
  for (const Json& idValue : *ids) {
    const std::string id = idValue.is_string() ? idValue.get<std::string>() : idValue.dump();
    const auto row = partRows.find(id);
    if (row == partRows.end()) throw StateError("Missing configuration entity: " + id);
    auto payload = BookCrypto::open(key, envelopeOf(bookId, "config_part", row->second));
    if (!payload) throw StateError("Cannot decrypt configuration entity: " + id);
    payloads.push_back(std::move(*payload));
  }
  Json config = joinConfigRecords(payloads);
  transaction.commit();
  return config;
}

// The key is wrapped and wiped before the wait for the secret store, so the plain key does not
// stay in memory during it.
QCoro::Task<void> BookStore::saveDeviceWrap(std::string bookId, Bytes bookKey) {
  const std::string wrap = BookCrypto::wrapKey(deviceKey_, bookKey);
  wipeBytes(bookKey);
  co_await secrets_->write("bmk_" + bookId, wrap);
}

QCoro::Task<std::optional<Bytes>> BookStore::loadDeviceWrap(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const auto wrap = co_await secrets_->read("bmk_" + bookId);
  // The check is needed before the next step, which reads deviceKey_ from the store.
  alive.check();
  if (!wrap || wrap->empty()) co_return std::nullopt;
  co_return BookCrypto::unwrapKey(deviceKey_, *wrap);
}

QCoro::Task<void> BookStore::deleteDeviceWrap(std::string bookId) { co_await secrets_->remove("bmk_" + bookId); }

QCoro::Task<void> BookStore::saveAppWrap(std::string bookId, Bytes appKey, Bytes bookKey) {
  const std::string wrap = BookCrypto::wrapKey(appKey, bookKey);
  wipeBytes(appKey);
  wipeBytes(bookKey);
  co_await secrets_->write("abmk_" + bookId, wrap);
}

// Needs no watch, since nothing of the store is used after the wait. The app key is wiped whether
// or not a wrap was found.
QCoro::Task<std::optional<Bytes>> BookStore::loadAppWrap(std::string bookId, Bytes appKey) {
  const auto wrap = co_await secrets_->read("abmk_" + bookId);
  std::optional<Bytes> bookKey;
  if (wrap && !wrap->empty()) bookKey = BookCrypto::unwrapKey(appKey, *wrap);
  wipeBytes(appKey);
  co_return bookKey;
}

QCoro::Task<void> BookStore::deleteAppWrap(std::string bookId) { co_await secrets_->remove("abmk_" + bookId); }

QCoro::Task<void> BookStore::deletePinCheck(std::string bookId) { co_await secrets_->remove("pin_" + bookId); }

// Copies the wraps as stored text without opening them, so no key is needed. An entry the source
// lacks leaves the target's own untouched, and an empty or equal id makes the call do nothing.
QCoro::Task<void> BookStore::copyBookSecrets(std::string fromBookId, std::string toBookId) {
  if (fromBookId.empty() || toBookId.empty() || fromBookId == toBookId) co_return;
  const LifeWatch alive = lifetime_.watch();
  for (const char* prefix : {"bmk_", "abmk_"}) {
    const auto text = co_await secrets_->read(prefix + fromBookId);
    alive.check();
    if (text && !text->empty()) co_await secrets_->write(prefix + toBookId, *text);
    alive.check();
  }
  const auto pin = co_await secrets_->read("pin_" + fromBookId);
  alive.check();
  if (!pin || pin->empty()) co_return;
  std::string kept = *pin;
  Json check = Json::parse(*pin, nullptr, false);
  if (!check.is_discarded() && check.is_object()) {
    const auto named = check.find("pinBookId");
    // Notes which book the check came from, unless a name is already there: copied from A to B it
    // gains A, and copied on from B to C it still names A. Text that is no JSON object is copied
    // unchanged.
    if (named == check.end() || !named->is_string() || named->get_ref<const std::string&>().empty()) {
      check["pinBookId"] = fromBookId;
      kept = check.dump();
    }
  }
  co_await secrets_->write("pin_" + toBookId, kept);
}

void BookStore::writeProfileSeal(const std::string& text) {
  const fs::path path = paths_.documentsDir / kProfileSealFileName;
  fs::create_directories(paths_.documentsDir);
  // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed write
  // leaves the earlier seal in place.
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("Cannot write profile seal: " + file.errorString().toStdString());
  }
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    throw std::runtime_error("Cannot write profile seal: " + file.errorString().toStdString());
  }
}

std::optional<std::string> BookStore::readProfileSeal() {
  const fs::path path = paths_.documentsDir / kProfileSealFileName;
  if (!fs::exists(path)) return std::nullopt;
  auto text = readTextFile(path);
  // An existing but unreadable seal throws, so that it is not mistaken for having none.
  if (!text) throw std::runtime_error("Cannot read profile seal");
  return text;
}

void BookStore::deleteProfileSeal() {
  const fs::path path = paths_.documentsDir / kProfileSealFileName;
  if (fs::exists(path)) fs::remove(path);
}

namespace {

// The vault's writes, in the order they were handed over.
QThreadPool& vaultWritingPool() {
  static OneThreadPool pool;
  return pool;
}

}  // namespace

// Made at the first write aside and kept. It has its own connection, so the worker does not share
// db_ with the calling thread. It is built without open(), so its deviceKey_ stays empty: a write
// run on it has to bring its own key.
BookStore& BookStore::writerStore_() {
  if (!writer_) {
    writer_.reset(new BookStore(secrets_, paths_, std::make_unique<SqliteDb>(vaultPath_, SqliteDb::Mode::readWriteCreate)));
  }
  return *writer_;
}

// The worker keeps the writer's store alive by itself: this store may go while it
// runs, and its rows are committed or rolled back whole all the same. The failure
// travels back as a value: a future would not hand it over whole.
template <class Result, class Write>
QCoro::Task<Result> BookStore::aside_(Write write) {
  const LifeWatch alive = lifetime_.watch();
  // Made here on the calling thread, before the worker starts, so that writer_ is not touched from
  // two threads.
  writerStore_();
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QFuture<std::pair<Result, std::exception_ptr>> writing =
      QtConcurrent::run(&vaultWritingPool(), [writer = writer_, write = std::move(write)]() mutable {
        try {
          return std::make_pair(write(*writer), std::exception_ptr());
        } catch (...) {
          // Needs a Result that can be default-constructed, and a pair cannot hold void; writes
          // with nothing to report therefore return true.
          return std::make_pair(Result{}, std::current_exception());
        }
      });
  std::pair<Result, std::exception_ptr> done = co_await writing;
  alive.check();
  if (done.second) std::rethrow_exception(done.second);
  co_return std::move(done.first);
}

// makeItems is called on the worker, which keeps the building of many payloads off the calling
// thread; what it captures must therefore be fit for use there.
QCoro::Task<void> BookStore::putPayloadBatchAside(Bytes key, std::string bookId,
                                                  std::function<std::vector<PayloadItem>()> makeItems,
                                                  std::int64_t rev) {
  // Made and started apart from the co_await: GCC 12 mishandles temporaries inside it.
  auto write = [key = std::move(key), bookId = std::move(bookId), makeItems = std::move(makeItems),
                rev](BookStore& writer) mutable {
    const auto wiped = qScopeGuard([&] { wipeBytes(key); });
    writeTxBatch(*writer.db_, key, bookId, makeItems(), rev);
    return true;
  };
  QCoro::Task<bool> writing = aside_<bool>(std::move(write));
  co_await std::move(writing);
}

QCoro::Task<void> BookStore::putPayloadAside(Bytes key, std::string bookId, std::string id, std::string kind,
                                             Json payload, std::int64_t rev, bool deleted) {
  auto write = [key = std::move(key), bookId = std::move(bookId), id = std::move(id), kind = std::move(kind),
                payload = std::move(payload), rev, deleted](BookStore& writer) mutable {
    const auto wiped = qScopeGuard([&] { wipeBytes(key); });
    writer.putPayload(key, bookId, id, kind, payload, rev, deleted);
    return true;
  };
  QCoro::Task<bool> writing = aside_<bool>(std::move(write));
  co_await std::move(writing);
}

// Writes the configuration and then the kinds one after the other, each in a transaction of its
// own. The ledger revision runs through the kinds: from 20, two changed rows in the first kind and
// one in the second give 22 and then 23, which is returned as the ledger mark.
QCoro::Task<RevisionMarks> BookStore::writeBookAside(Bytes key, std::string bookId, BookRowsWrite write) {
  auto rows = [key = std::move(key), bookId = std::move(bookId), write = std::move(write)](BookStore& writer) mutable {
    const auto wiped = qScopeGuard([&] { wipeBytes(key); });
    RevisionMarks last;
    last.config = writer.writeConfigPayload(key, bookId, write.config, write.configRev);
    last.ledger = write.ledgerRev;
    for (const KindRows& kind : write.kinds) {
      last.ledger = writer.replaceKind(key, bookId, kind.items, kind.kind, last.ledger, kind.keep);
    }
    return last;
  };
  QCoro::Task<RevisionMarks> writing = aside_<RevisionMarks>(std::move(rows));
  const RevisionMarks last = co_await std::move(writing);
  co_return last;
}

}  // namespace voma
