// Vault throughput beside the raw AES-256-GCM speed of OpenSSL on the same machine
// and in the same run, so that the ratio shows what the vault adds (JSON, base64,
// SQLite, transactions) to the cipher itself.
#include <openssl/evp.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

#include "domain/book_store.h"
#include "domain/memory_secret_store.h"

namespace {
using voma::Bytes;
using voma::Json;
using Clock = std::chrono::steady_clock;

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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  voma::BookStorePaths paths;
  paths.appSupportDir = std::filesystem::path(dir.path().toStdString()) / "support";
  paths.documentsDir = std::filesystem::path(dir.path().toStdString()) / "docs";
  auto store = QCoro::waitFor(voma::BookStore::open(std::make_shared<voma::MemorySecretStore>(), paths));
  const Bytes key = voma::BookCrypto::newBmk();
  const std::size_t payloadSize = txPayload(0).dump().size();

  constexpr int kBatch = 128;
  constexpr int kBatches = 400;
  std::vector<std::vector<voma::PayloadItem>> batches;
  for (int b = 0; b < kBatches; ++b) batches.push_back(txItems(b * kBatch, kBatch));
  std::int64_t rev = 0;
  auto start = Clock::now();
  for (const auto& batch : batches) rev = store->putPayloadBatch(key, "book-bench", batch, rev);
  const double vaultRate = kBatches * kBatch / secondsSince(start);
  const double rawSealRate = kBatches * kBatch / rawAesSeconds(kBatches * kBatch, payloadSize, true);
  std::printf("payload %zu bytes\n", payloadSize);
  std::printf("batches of %d: %.0f rows sealed and stored/s; raw AES-256-GCM %.0f seals/s; ratio %.4f\n", kBatch,
              vaultRate, rawSealRate, vaultRate / rawSealRate);

  for (const int rows : {10000, 50000}) {
    const std::string book = "book-list-" + std::to_string(rows);
    for (int from = 0; from < rows; from += 1000) store->putPayloadBatch(key, book, txItems(from, 1000), from);
    start = Clock::now();
    const auto listed = QCoro::waitFor(store->listPayloads(key, book, "tx"));
    const double listSeconds = secondsSince(start);
    const double rawOpenSeconds = rawAesSeconds(rows, payloadSize, false);
    std::printf("list %d rows: %.3f s (%zu opened); raw AES-256-GCM opens %.3f s; ratio %.4f\n", rows, listSeconds,
                listed.size(), rawOpenSeconds, rawOpenSeconds / listSeconds);
  }
  return 0;
}
