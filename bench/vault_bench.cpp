// Vault throughput beside what the machine does without it, in the same run:
// - writes: putPayloadBatch against plain prepared INSERTs of rows of the same sizes
//   into a table of the same shape in another file with the same SQLite settings, in
//   transactions of the same batch size, so that the ratio shows what sealing, JSON
//   and base64 add to SQLite itself (target: at least 0.5);
// - sealing and listing against raw AES-256-GCM of OpenSSL.
#include <openssl/evp.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "domain/vault/book_store.h"
#include "domain/crypto/memory_secret_store.h"

namespace {
using voma::Bytes;
using voma::Json;
using Clock = std::chrono::steady_clock;

constexpr int kBatch = 128;
constexpr int kBatches = 400;
constexpr int kRounds = 3;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Json txPayload(int i) {
  return Json{{"id", "t-" + std::to_string(i)}, {"bookId", "book-bench"}, {"type", "expense"},
              {"amountCents", 1250 + i},        {"currency", "CNY"},       {"accountId", "a-1"},
              {"categoryId", "c-food"},         {"memberId", "p-me"},      {"happenedAt", 1700000000000 + i},
              {"note", "lunch with the team"},  {"at", 1700000000000 + i}};
}

std::vector<voma::PayloadItem> txItems(int from, int count) {
  std::vector<voma::PayloadItem> items;
  for (int i = from; i < from + count; ++i) items.push_back({"t-" + std::to_string(i), txPayload(i)});
  return items;
}

std::size_t base64Size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// The same SQLite file settings and table as the vault, written with nothing but
// prepared INSERTs of ready-made texts of the vault's sizes.
class RawTable {
 public:
  explicit RawTable(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open the raw table");
    }
    exec("CREATE TABLE blobs (book_id TEXT NOT NULL, kind TEXT NOT NULL, id TEXT NOT NULL, "
         "rev INTEGER NOT NULL, v INTEGER NOT NULL, nonce TEXT NOT NULL, mac TEXT NOT NULL, cipher TEXT NOT NULL, "
         "deleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (book_id, kind, id))");
    exec("CREATE INDEX blobs_book_kind ON blobs(book_id, kind, deleted)");
    sqlite3_prepare_v2(db_,
                       "INSERT OR REPLACE INTO blobs (book_id, kind, id, rev, v, nonce, mac, cipher, deleted) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert_, nullptr);
  }
  ~RawTable() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }

  // Rows shaped like the vault's: a 12-byte nonce, a 16-byte tag and the cipher
  // text of the payload, each as base64.
  void putBatch(const std::string& book, const std::vector<voma::PayloadItem>& items, std::int64_t rev,
                std::size_t payloadSize) {
    static const std::string nonce(base64Size(12), 'n');
    static const std::string mac(base64Size(16), 'm');
    const std::string cipher(base64Size(payloadSize), 'c');
    exec("BEGIN IMMEDIATE");
    for (const voma::PayloadItem& item : items) {
      sqlite3_reset(insert_);
      sqlite3_bind_text(insert_, 1, book.data(), static_cast<int>(book.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert_, 2, "tx", 2, SQLITE_STATIC);
      sqlite3_bind_text(insert_, 3, item.id.data(), static_cast<int>(item.id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert_, 4, ++rev);
      sqlite3_bind_int64(insert_, 5, 1);
      sqlite3_bind_text(insert_, 6, nonce.data(), static_cast<int>(nonce.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert_, 7, mac.data(), static_cast<int>(mac.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert_, 8, cipher.data(), static_cast<int>(cipher.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert_, 9, 0);
      if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    exec("COMMIT");
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// Seconds for n AES-256-GCM seals (encrypt = true) or opens of one payload-sized buffer.
double rawAesSeconds(int n, std::size_t size, bool encrypt) {
  const Bytes key(32, 1);
  const Bytes nonce(12, 2);
  Bytes in(size, 'x');
  Bytes out(size);
  unsigned char tag[16];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    int len = 0;
    if (encrypt) {
      EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
      EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(size));
      EVP_EncryptFinal_ex(ctx, out.data() + len, &len);
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    } else {
      EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
      EVP_DecryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(size));
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
      EVP_DecryptFinal_ex(ctx, out.data() + len, &len);
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  return secondsSince(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  voma::BookStorePaths paths;
  paths.appSupportDir = std::filesystem::path(dir.path().toStdString()) / "support";
  paths.documentsDir = std::filesystem::path(dir.path().toStdString()) / "docs";
  auto store = QCoro::waitFor(voma::BookStore::open(std::make_shared<voma::MemorySecretStore>(), paths));
  RawTable raw((std::filesystem::path(dir.path().toStdString()) / "raw.db").string());
  const Bytes key = voma::BookCrypto::newBmk();
  const std::size_t payloadSize = txPayload(0).dump().size();
  constexpr int kRows = kBatches * kBatch;

  std::vector<std::vector<voma::PayloadItem>> batches;
  for (int b = 0; b < kBatches; ++b) batches.push_back(txItems(b * kBatch, kBatch));
  // Rounds alternate between the two, each into a book of its own, so that a busy
  // machine weighs on both alike; the medians are compared.
  std::vector<double> rawRates;
  std::vector<double> vaultRates;
  for (int round = 0; round < kRounds; ++round) {
    const std::string book = "book-bench-" + std::to_string(round);
    auto start = Clock::now();
    std::int64_t rev = 0;
    for (const auto& batch : batches) {
      raw.putBatch(book, batch, rev, payloadSize);
      rev += kBatch;
    }
    rawRates.push_back(kRows / secondsSince(start));
    start = Clock::now();
    rev = 0;
    for (const auto& batch : batches) rev = store->putPayloadBatch(key, book, batch, rev);
    vaultRates.push_back(kRows / secondsSince(start));
  }
  const double rawRate = median(rawRates);
  const double vaultRate = median(vaultRates);
  std::printf("payload %zu bytes; %d rows in transactions of %d, median of %d rounds\n", payloadSize, kRows, kBatch,
              kRounds);
  std::printf("raw SQLite inserts: %.0f rows/s; vault putPayloadBatch: %.0f rows/s; ratio %.2f (target 0.5: %s)\n",
              rawRate, vaultRate, vaultRate / rawRate, vaultRate / rawRate >= 0.5 ? "met" : "MISSED");
  const double rawSealRate = kRows / rawAesSeconds(kRows, payloadSize, true);
  std::printf("raw AES-256-GCM: %.0f seals/s; vault writes per seal: ratio %.4f\n", rawSealRate,
              vaultRate / rawSealRate);

  for (const int rows : {10000, 50000}) {
    const std::string book = "book-list-" + std::to_string(rows);
    for (int from = 0; from < rows; from += 1000) store->putPayloadBatch(key, book, txItems(from, 1000), from);
    const auto start = Clock::now();
    const auto listed = QCoro::waitFor(store->listPayloads(key, book, "tx"));
    const double listSeconds = secondsSince(start);
    const double rawOpenSeconds = rawAesSeconds(rows, payloadSize, false);
    std::printf("list %d rows: %.3f s (%zu opened); raw AES-256-GCM opens %.3f s; ratio %.4f\n", rows, listSeconds,
                listed.size(), rawOpenSeconds, rawOpenSeconds / listSeconds);
  }
  return 0;
}
