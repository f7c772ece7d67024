#pragma once
// The encrypted local store: one SQLite file whose table `blobs` holds every record
// of every book as one row envelope sealed with that book's key. The store also
// keeps the device key and the per-book key slots in the secure key store, the
// profile seal file, and moves older layouts into the vault when it opens.
// It knows nothing of record shapes: payloads are JSON objects.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/crypto/book_crypto.h"
#include "domain/common/json.h"
#include "domain/common/lifetime.h"

namespace voma {

class SecretStore;
class RowListing;
class SnapshotShelf;
class SqliteDb;

// The relative folder, below the working directory and below the program's folder,
// where earlier versions kept the vault.
inline constexpr const char* kOlderDatabasesFolder = "databases";
inline constexpr const char* kVaultFileName = "voma_vault.db";
inline constexpr const char* kProfileSealFileName = "voma_profile.seal";
inline constexpr const char* kLegacyBooksFolderName = "voma_books";
// The books' cover pictures, in the documents folder.
inline constexpr const char* kBookCoversFolderName = "book_covers";
inline constexpr const char* kDeviceKeyEntry = "voma_device_key_v1";
// The books' ledger snapshots, in the folder of the vault.
inline constexpr const char* kLedgerSnapshotsFolderName = "ledger_snapshots";

struct BookStorePaths {
  std::filesystem::path appSupportDir;
  std::filesystem::path documentsDir;
  // Folders that may hold an older vault, looked at in order.
  std::vector<std::filesystem::path> olderVaultDirs;

  // The platform's folders: application support, documents, and the older
  // databases folder below the working directory and the program's folder.
  static BookStorePaths standard();
};

struct PayloadItem {
  std::string id;
  Json payload;
};

// The live rows of one book and kind: the ones that opened, and the ids of those
// that did not open with the key.
struct PayloadListing {
  std::vector<PayloadItem> items;
  std::vector<std::string> unopened;
};

// One kind's rows made exactly the items (see BookStore::replaceKind).
struct KindRows {
  std::string kind;
  std::vector<PayloadItem> items;
  std::set<std::string> keep;
};

// A book's configuration and the kinds that go with it, written as one piece.
struct BookRowsWrite {
  Json config;
  std::int64_t configRev = 0;
  std::vector<KindRows> kinds;
  std::int64_t ledgerRev = 0;
};

struct RevisionMarks {
  std::int64_t config = 0;
  std::int64_t ledger = 0;
  bool operator==(const RevisionMarks&) const = default;
};

class BookStore {
 public:
  // Opens (and when needed creates or migrates) the vault. Fails when the file
  // system, SQLite or the secure store fails; a missing device key is minted only
  // for a vault that holds no rows. A vault file that is no vault (empty, no
  // database, no table of rows) in a home that has its device key fails with "the
  // vault is damaged: …" once a copy was kept beside it; the file is left as it was.
  // When `vaultExpected` (books are known to be stored), a missing vault file fails
  // the same way and no empty vault is made in its place.
  static QCoro::Task<std::unique_ptr<BookStore>> open(std::shared_ptr<SecretStore> secrets, BookStorePaths paths,
                                                      bool vaultExpected = false);
  static QCoro::Task<std::unique_ptr<BookStore>> open(bool vaultExpected = false);
  ~BookStore();

  const Bytes& deviceKey() const { return deviceKey_; }
  SecretStore& secrets() const { return *secrets_; }
  const std::filesystem::path& vaultPath() const { return vaultPath_; }
  std::filesystem::path coversDir() const { return paths_.documentsDir / kBookCoversFolderName; }
  const BookStorePaths& paths() const { return paths_; }

  // Whether the vault holds any row at all, deleted markers included.
  bool hasRows();
  // Deletes every row and the legacy books folder; key slots and the profile stay.
  void wipeAll();
  QCoro::Task<void> deleteBook(std::string bookId);
  RevisionMarks revisionMarks(const std::string& bookId);
  // Whether the book has any row at all, deleted markers included.
  bool hasBookRows(const std::string& bookId);
  // Whether the row is stored, and stored as a deleted marker.
  bool isDeletedMarker(const std::string& bookId, const std::string& kind, const std::string& id);

  void putPayload(const Bytes& key, const std::string& bookId, const std::string& id, const std::string& kind,
                  const Json& payload, std::int64_t rev, bool deleted = false);
  std::optional<Json> readPayload(const Bytes& key, const std::string& bookId, const std::string& id,
                                  const std::string& kind);
  std::vector<std::string> payloadIds(const std::string& bookId, const std::string& kind);
  using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
  // From 80 rows the envelopes are opened on a background worker.
  QCoro::Task<std::vector<Json>> listPayloads(Bytes key, std::string bookId, std::string kind,
                                              Progress onProgress = {});
  // The same listing with each row's id, and the ids of rows that did not open.
  QCoro::Task<PayloadListing> listPayloadItems(Bytes key, std::string bookId, std::string kind,
                                               Progress onProgress = {});

  // The live rows of one book and each kind listed on a background worker, to be
  // read in parts through read-only connections of their own (row_reading.h). The
  // entries' rows are listed with their ids and nonces only when the book has a
  // ledger snapshot whose entries they are matched against.
  QCoro::Task<std::vector<std::shared_ptr<const RowListing>>> listRows(std::string bookId,
                                                                       std::vector<std::string> kinds);

  // The books' ledger snapshots (ledger_snapshot.h): removed with their book.
  const std::shared_ptr<SnapshotShelf>& snapshots() const { return snapshots_; }
  // Makes the book's ledger snapshot from its rows on a worker of its own (one at a
  // time), which keeps what it needs alive by itself; whether it was kept.
  QCoro::Task<bool> writeLedgerSnapshot(Bytes key, std::string bookId);

  // Rows of kind tx at rev + 1, rev + 2, … in one transaction; the last revision used.
  std::int64_t putPayloadBatch(const Bytes& key, const std::string& bookId, const std::vector<PayloadItem>& items,
                               std::int64_t rev);
  // The same batch made, sealed and stored on a worker through a connection of its
  // own, so that neither the sealing nor the wait for the disk holds up the calling
  // thread; `makeItems` runs on the worker. Completes once the rows are committed.
  QCoro::Task<void> putPayloadBatchAside(Bytes key, std::string bookId,
                                         std::function<std::vector<PayloadItem>()> makeItems, std::int64_t rev);
  // Writes handed to the store's writer run one at a time, in the order of the
  // calls, on a thread of their own through a connection of their own: neither the
  // sealing nor the wait for the disk holds up the calling thread. Each completes
  // once its rows are committed, and fails as its write failed.
  QCoro::Task<void> putPayloadAside(Bytes key, std::string bookId, std::string id, std::string kind, Json payload,
                                    std::int64_t rev, bool deleted = false);
  // writeConfigPayload, then replaceKind for each kind in order; the last
  // configuration and ledger revisions used.
  QCoro::Task<RevisionMarks> writeBookAside(Bytes key, std::string bookId, BookRowsWrite write);
  void putDocSettlement(const Bytes& key, const std::string& bookId, const std::string& docId, const Json& doc,
                        const std::string& txId, const Json& tx, const std::vector<Json>& fees, std::int64_t rev);
  // Makes the live rows of a kind exactly the items; live rows whose ids are in
  // `keep` (rows this device could not read) are left as they are.
  std::int64_t replaceKind(const Bytes& key, const std::string& bookId, const std::vector<PayloadItem>& items,
                           const std::string& kind, std::int64_t rev, const std::set<std::string>& keep = {});
  std::int64_t writeConfigPayload(const Bytes& key, const std::string& bookId, const Json& config, std::int64_t rev);
  std::optional<Json> readConfigPayload(const Bytes& key, const std::string& bookId);

  // Key slots. A load gives nothing for a slot that is missing, empty or does not
  // unwrap; a failing secure store throws SecretStoreError.
  QCoro::Task<void> saveDeviceWrap(std::string bookId, Bytes bookKey);
  QCoro::Task<std::optional<Bytes>> loadDeviceWrap(std::string bookId);
  QCoro::Task<void> deleteDeviceWrap(std::string bookId);
  QCoro::Task<void> saveAppWrap(std::string bookId, Bytes appKey, Bytes bookKey);
  QCoro::Task<std::optional<Bytes>> loadAppWrap(std::string bookId, Bytes appKey);
  QCoro::Task<void> deleteAppWrap(std::string bookId);
  QCoro::Task<void> deletePinCheck(std::string bookId);
  QCoro::Task<void> copyBookSecrets(std::string fromBookId, std::string toBookId);

  // The profile seal file. Writing replaces the file atomically (temporary file,
  // flush, rename), so a crash leaves the old or the new seal, never half of one.
  void writeProfileSeal(const std::string& text);
  std::optional<std::string> readProfileSeal();
  void deleteProfileSeal();

 private:
  BookStore(std::shared_ptr<SecretStore> secrets, BookStorePaths paths, std::unique_ptr<SqliteDb> db);
  BookStore& writerStore_();
  template <class Result, class Write>
  QCoro::Task<Result> aside_(Write write);
  QCoro::Task<void> importLegacyBooks_();
  std::int64_t writeConfigRows_(const Bytes& key, const std::string& bookId, const Json& config, std::int64_t rev);
  void insertRow_(const std::string& bookId, const std::string& kind, const std::string& id, const Json& envelope,
                  bool deleted);
  std::string readCipher_(const std::string& bookId, const std::string& kind, const std::string& id);

  std::shared_ptr<SecretStore> secrets_;
  BookStorePaths paths_;
  std::filesystem::path vaultPath_;
  std::unique_ptr<SqliteDb> db_;
  // The same store over the writer's own connection, used only on the writer's thread.
  std::shared_ptr<BookStore> writer_;
  std::shared_ptr<SnapshotShelf> snapshots_;
  Bytes deviceKey_;
  Lifetime lifetime_;  // ended first in the destructor
};

}  // namespace voma
