#pragma once
// A vault in a temporary folder of its own, with a secure store held in memory.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "domain/crypto/memory_secret_store.h"
#include "domain/tests/run_task.h"
#include "domain/vault/book_store.h"

namespace voma::test {

class TempVaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ASSERT_TRUE(dir_.isValid());
    paths_.appSupportDir = std::filesystem::path(dir_.path().toStdString()) / "support";
    paths_.documentsDir = std::filesystem::path(dir_.path().toStdString()) / "docs";
  }
  std::unique_ptr<BookStore> openStore() { return runTask(BookStore::open(secrets_, paths_)); }

  QTemporaryDir dir_;
  BookStorePaths paths_;
  std::shared_ptr<MemorySecretStore> secrets_ = std::make_shared<MemorySecretStore>();
};

}  // namespace voma::test
