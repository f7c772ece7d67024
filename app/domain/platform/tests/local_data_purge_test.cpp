// The local data purge over folders of a test's own, with a scripted host.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "domain/platform/local_data_purge.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/platform/method_channel.h"
#include "domain/platform/platform_hardware_key.h"
#include "domain/platform/private_temp.h"
#include "domain/common/state_error.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

namespace fs = std::filesystem;
using test::runTask;

// std::ofstream creates a file but no folders, so the parent folders are made first.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Builds a fresh tree for each test in which data the purge must remove lies beside things it must
// leave. The host member plays the platform's end of the channel, and its reply decides whether
// the purge may go on.
class LocalDataPurgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureQtApp();
    ASSERT_TRUE(dir.isValid());
    root = dir.path().toStdString();
    paths.store.appSupportDir = root / "support";
    paths.store.documentsDir = root / "documents";
    paths.store.olderVaultDirs = {root / "work" / "databases", root / "program" / "databases"};
    paths.tempDir = root / "tmp";

    touch(paths.store.appSupportDir / "voma_vault.db");
    touch(paths.store.documentsDir / "voma_books" / "book-1.json");
    touch(paths.store.documentsDir / "voma_profile.seal");
    touch(paths.store.documentsDir / "book_covers" / "book-1.jpg");
    // A file of the user's own beside our data, so the documents folder must be cleaned by name
    // and not removed whole.
    touch(paths.store.documentsDir / "notes.txt");
    for (const fs::path& older : paths.store.olderVaultDirs) {
      // A SQLite database can leave its -wal, -shm and -journal files behind; they hold parts of
      // the same data and must go with it.
      for (const char* name : {"voma_vault.db", "voma_vault.db-wal", "voma_vault.db-shm", "voma_vault.db-journal"}) {
        touch(older / name);
      }
      // Shares the folder with the old vault, so neither the folder nor every *.db in it may be
      // removed.
      touch(older / "other.db");
    }
    // Only this file should go from the temporary folder itself. The next three are near misses: a
    // folder with the prefix, a file with "voma" not at the start, and a link with the prefix.
    touch(paths.tempDir / "voma-a1b2.pdf");
    touch(paths.tempDir / "voma-folder" / "inside");
    touch(paths.tempDir / "my-voma-file");
    fs::create_symlink(paths.store.documentsDir / "notes.txt", paths.tempDir / "voma-link");
    // Written with the purge's own tempDir as base, so the purge finds it there and not in the
    // real user's folder.
    privateFile = writePrivateTempFile(".pdf", Bytes{1, 2}, paths.tempDir);

    // expectUntouched() counts exactly these two entries; a secret added here changes the number
    // there.
    runTask(secrets->write("voma_device_key_v1", "k"));
    runTask(secrets->write("bmk_book-1", "w"));
  }

  void TearDown() override { host.setHandler({}); }

  // The reply is captured by value, since the handler runs after this function has returned.
  void hostAnswers(QVariant reply) {
    host.setHandler([reply](QString, QVariant) -> QCoro::Task<QVariant> { co_return reply; });
  }

  // Everything the purge may remove is still there.
  void expectUntouched() {
    EXPECT_TRUE(fs::exists(paths.store.appSupportDir / "voma_vault.db"));
    EXPECT_TRUE(fs::exists(paths.store.documentsDir / "voma_profile.seal"));
    EXPECT_TRUE(fs::exists(paths.store.documentsDir / "book_covers"));
    EXPECT_TRUE(fs::exists(paths.store.olderVaultDirs[0] / "voma_vault.db"));
    EXPECT_TRUE(fs::exists(paths.tempDir / "voma-a1b2.pdf"));
    EXPECT_TRUE(fs::exists(privateFile));
    EXPECT_EQ(secrets->entries().size(), 2u);
  }

  QTemporaryDir dir;
  fs::path root;
  PurgePaths paths;
  fs::path privateFile;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  MethodChannel host{QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host};
};

TEST_F(LocalDataPurgeTest, RemovesOurDataAndLeavesEverythingElse) {
  hostAnswers(true);
  runTask(purgeWindowsLocalData(paths, secrets));

  EXPECT_TRUE(secrets->entries().empty());
  // The support folder goes as a whole, unlike the documents folder, which loses only the entries
  // named below.
  EXPECT_FALSE(fs::exists(paths.store.appSupportDir));
  EXPECT_FALSE(fs::exists(paths.store.documentsDir / "voma_books"));
  EXPECT_FALSE(fs::exists(paths.store.documentsDir / "voma_profile.seal"));
  EXPECT_FALSE(fs::exists(paths.store.documentsDir / "book_covers"));
  EXPECT_TRUE(fs::exists(paths.store.documentsDir / "notes.txt"));
  for (const fs::path& older : paths.store.olderVaultDirs) {
    for (const char* name : {"voma_vault.db", "voma_vault.db-wal", "voma_vault.db-shm", "voma_vault.db-journal"}) {
      EXPECT_FALSE(fs::exists(older / name)) << older / name;
    }
    EXPECT_TRUE(fs::exists(older / "other.db"));
  }
  EXPECT_FALSE(fs::exists(paths.tempDir / "voma-a1b2.pdf"));
  // The private folder itself is gone, not only the file that SetUp put in it.
  EXPECT_FALSE(fs::exists(privateTempDirPath(paths.tempDir)));
  EXPECT_TRUE(fs::exists(paths.tempDir / "voma-folder" / "inside"));
  EXPECT_TRUE(fs::exists(paths.tempDir / "my-voma-file"));
  // is_symlink looks at the link itself, while exists would follow it to notes.txt.
  EXPECT_TRUE(fs::is_symlink(paths.tempDir / "voma-link"));
  EXPECT_TRUE(fs::exists(paths.store.documentsDir / "notes.txt")) << "the link's target stays";
}

TEST_F(LocalDataPurgeTest, RemovesNothingUnlessTheHostConfirmsTheKeyIsGone) {
  // Only a boolean true counts as confirmation. The text "true" and the number 1 would both pass
  // QVariant::toBool(), so they catch a loose conversion; the last reply is an invalid QVariant.
  for (const QVariant& reply : {QVariant(false), QVariant(QStringLiteral("true")), QVariant(1), QVariant()}) {
    hostAnswers(reply);
    EXPECT_THROW(
        {
          try {
            runTask(purgeWindowsLocalData(paths, secrets));
          } catch (const StateError& error) {
            // The text is checked here and the error thrown on, so that EXPECT_THROW still sees
            // the StateError.
            EXPECT_STREQ(error.what(), "Could not remove hardware key");
            throw;
          }
        },
        StateError);
    // Checked after each reply, because all rounds share one tree. The two secrets must be there
    // too, so the host is asked before the secure store is cleared.
    expectUntouched();
  }
  host.setHandler({});
  EXPECT_THROW(runTask(purgeWindowsLocalData(paths, secrets)), StateError) << "no host handler";
  // An error thrown by the host reaches the caller as ChannelError; it is not turned into the
  // StateError of a refusal.
  host.setHandler([](QString, QVariant) -> QCoro::Task<QVariant> { throw ChannelError("failed"); });
  EXPECT_THROW(runTask(purgeWindowsLocalData(paths, secrets)), ChannelError);
  expectUntouched();
}

TEST_F(LocalDataPurgeTest, AFailingSecureStoreStopsBeforeTheFiles) {
  // The host confirms and then the secure store fails, which pins the order: hardware key,
  // secrets, files.
  hostAnswers(true);
  secrets->setFailing(true);
  EXPECT_THROW(runTask(purgeWindowsLocalData(paths, secrets)), SecretStoreError);
  secrets->setFailing(false);
  expectUntouched();
}

TEST_F(LocalDataPurgeTest, CompletesWhenNothingExistsAndVisitsASharedFolderOnce) {
  hostAnswers(true);
  PurgePaths empty;
  empty.store.appSupportDir = root / "none" / "support";
  empty.store.documentsDir = root / "none" / "documents";
  // The second path spells the first with a "." inside; both name root/none/databases.
  empty.store.olderVaultDirs = {root / "none" / "databases", root / "none" / "." / "databases"};
  empty.tempDir = root / "none" / "tmp";
  EXPECT_NO_THROW(runTask(purgeWindowsLocalData(empty, secrets)));
  // The secrets go even when there is no file or folder to remove.
  EXPECT_TRUE(secrets->entries().empty());
  EXPECT_TRUE(fs::exists(paths.store.appSupportDir)) << "other folders are not touched";
}

}  // namespace
}  // namespace voma
