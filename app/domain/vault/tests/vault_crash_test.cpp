// A process killed in the middle of a batch write leaves a vault that opens with
// either the whole batch or none of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "domain/vault/book_store.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {
namespace fs = std::filesystem;

// Seeds a vault with one row, then forks a child that writes 20000 rows in one batch while the
// parent polls for the journal file and sends SIGKILL. The inner scope closes the first store
// before the fork, and the child is reaped before the parent opens the folder again with the same
// secrets.
TEST(VaultCrashTest, KilledBatchIsAllOrNothing) {
  test::ensureQtApp();
  QTemporaryDir dir;
  BookStorePaths paths;
  paths.appSupportDir = fs::path(dir.path().toStdString()) / "support";
  paths.documentsDir = fs::path(dir.path().toStdString()) / "docs";
  auto secrets = std::make_shared<MemorySecretStore>();
  const Bytes key(32, 5);
  {
    auto store = test::runTask(BookStore::open(secrets, paths));
    store->putPayload(key, "b", "before", "tx", Json{{"id", "before"}}, 1);
  }
  constexpr int kBatch = 20000;
  std::vector<PayloadItem> items;
  for (int i = 0; i < kBatch; ++i) {
    const std::string id = "t-" + std::to_string(i);
    items.push_back({id, Json{{"id", id}, {"note", std::string(200, 'n')}}});
  }

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = test::runTask(BookStore::open(secrets, paths));
    store->putPayloadBatch(key, "b", items, 1);
    // _exit ends the child without running the destructors it copied from the parent; that of
    // QTemporaryDir would delete the folder the parent still needs.
    _exit(0);
  }
  // Kill the writer once its transaction has started writing (its journal exists).
  const fs::path journal = paths.appSupportDir / (std::string(kVaultFileName) + "-journal");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(journal) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that reached _exit first was not ended by a signal, and the row count would then prove
  // nothing about a kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the batch finished before the kill";

  auto store = test::runTask(BookStore::open(secrets, paths));
  const auto ids = store->payloadIds("b", "tx");
  // One id is the seeded row alone; 20001 is that row and the whole batch.
  EXPECT_TRUE(ids.size() == 1 || ids.size() == kBatch + 1) << ids.size();
  EXPECT_EQ(store->readPayload(key, "b", "before", "tx"), (Json{{"id", "before"}}));
  // The reopened vault must take new writes too, not only answer reads.
  EXPECT_EQ(store->putPayloadBatch(key, "b", {items[0]}, 1), 2);
}

}  // namespace
}  // namespace voma
