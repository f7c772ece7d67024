/*
 * Loads an AppState over throwaway storage and gives tests a way to its private rows and counters.
 * SetUp places the vault paths in the temporary folder, env() bundles them with the preferences
 * file and the secrets, and loadState() keeps the loaded result in state. Folder and secrets
 * outlive a state, so calling loadState() again in one test plays a restart. access() holds only a
 * reference to the current state: call it after a load, and again after each reload. Both
 * loadState() and TearDown let pending writes finish before they move on.
 */
#pragma once
// A state loaded from stores of its own: a vault in a temporary folder, an
// in-memory secure store and an INI preferences file, never the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <filesystem>

#include "domain/crypto/memory_secret_store.h"
#include "state/app_state.h"
#include "state/figures/book_figures.h"
#include "state/members/book_members.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/sync/sync_host.h"
#include "state/tests/run_to_end.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"
#include "state/ledger/book_ledger.h"
#include "domain/records/book_feedback.h"
#include "state/tests/state_test_app.h"

namespace voma {

// Reaches the rows and counters a test prepares or checks.
struct AppStateTestAccess {
  AppState& state;
  std::int64_t& seq() { return state.seq_; }
  std::set<std::string>& loaded() { return state.loaded_; }
  Pending persistOutbox() { return state.persistOutbox_(); }
  std::set<std::string>& modeKnown() { return state.modeKnown_; }
  std::map<std::string, std::vector<Person>>& members() { return state.rows_.members; }
  std::vector<PermissionGroup>& groups() { return state.rows_.groups; }
  std::vector<BookDoc>& docs() { return state.rows_.docs; }
  std::vector<ComposeShortcut>& shortcuts() { return state.rows_.shortcuts; }
  std::map<std::string, std::int64_t>& revConfig() { return state.revConfig_; }
  std::map<std::string, std::int64_t>& revLedger() { return state.revLedger_; }
  std::map<std::string, BookFeatures>& features() { return state.rows_.features; }
  std::map<std::string, BookFx>& fx() { return state.rows_.fx; }
  std::set<std::string>& joined() { return state.joinedBooks_; }
  std::optional<Bytes>& appKey() { return state.appLock().appKey_; }
  std::map<std::string, Bytes>& bmkCache() { return state.keys_.inMemory(); }
  // The same map as fx(); permGroups() and records() likewise repeat groups() and opRecords(), so
  // a change made through one name shows through the other.
  std::map<std::string, BookFx>& bookFx() { return state.rows_.fx; }
  int openingsRunning() const { return state.opening().openingsRunning_; }
  std::size_t placesReads() const { return state.ledger().places_.wholeReads(); }
  std::map<std::string, std::vector<OpRecord>>& opRecords() { return state.rows_.history; }
  std::vector<PermissionGroup>& permGroups() { return state.rows_.groups; }
  QCoro::Task<std::optional<Bytes>> ensureBmk(std::string bookId) { return state.keys_.ensure(std::move(bookId)); }
  QCoro::Task<> persistProfile(bool sealed) { return state.profile().persist(sealed); }
  std::map<std::string, std::string>& bookActor() { return state.members().bookActor_; }
  std::vector<RemovedBookNotice>& removedBooks() { return state.catalog().removedBooks_; }
  std::vector<DocPipeline>& pipelines() { return state.rows_.pipelines; }
  std::vector<OwnerDevice>& ownerDevices() { return state.rows_.ownerDevices; }
  SyncCoordination& sync() { return *state.sync_; }
  SyncHost& syncHost() { return *state.syncHost_; }
  QCoro::Task<> bindIdentity() { return state.bindCloudIdentity_(); }
  std::map<std::string, std::vector<OpRecord>>& records() { return state.rows_.history; }
  // A borrowed pointer, null while there is no walk; do not keep it past a step that may replace
  // the walk.
  const FigureWalk* figureWalk() const { return state.figures().walk_.get(); }
  // Changes the fields in memory only, marking the profile as saved without storing it;
  // persistProfile() is the separate step for that.
  void setProfile(const std::string& name, const std::string& icon, std::int64_t color) {
    state.profile().saved_ = true;
    state.profile().name_ = name;
    state.profile().icon_ = icon;
    state.profile().color_ = color;
  }
  void loadActors() { state.members().loadActors(); }
  // Blocks on a nested event loop until the save has ended and rethrows its failure into the test.
  void saveActors() { tests::runToEnd(state.members().saveActors()); }
};

namespace tests {

class StateFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ensureStateTestApp();
  }

  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
    // therefore must cope with a null state.
    ASSERT_TRUE(dir.isValid());
    paths.appSupportDir = std::filesystem::path(dir.path().toStdString()) / "support";
    paths.documentsDir = std::filesystem::path(dir.path().toStdString()) / "docs";
  }

  void TearDown() override {
    if (state) runToEnd(state->flushPendingWrites().settled());
    // A test stopped by a failed assertion may leave the clock pinned for the next.
    Clock::pin(std::nullopt);
  }

  // Each call gives a new environment around the same secret store, so a later load finds the
  // secrets an earlier one put there.
  AppStateEnv env() const {
    AppStateEnv e;
    e.preferencesFile = prefsFile();
    e.vaultPaths = paths;
    e.secrets = secrets;
    e.cloud = stateCloud;
    return e;
  }

  QString prefsFile() const { return dir.filePath("prefs.ini"); }
  std::unique_ptr<QSettings> prefs() const { return std::make_unique<QSettings>(prefsFile(), QSettings::IniFormat); }
  void setPref(const QString& key, const QVariant& value) {
    auto p = prefs();
    p->setValue(key, value);
    p->sync();
  }
  // An absent key reads as an empty string, the same as a stored empty one; hasPref() tells the
  // two apart.
  QString pref(const QString& key) const { return prefs()->value(key).toString(); }
  bool hasPref(const QString& key) const { return prefs()->contains(key); }

  // A preference as the file holds it, read through a copy of a fresh name: the
  // process keeps what it read of the file itself and would answer from that.
  QString prefInFile(const QString& key) {
    // QFile::copy refuses to overwrite, so the counter gives each call its own target: copy-1.ini,
    // then copy-2.ini.
    const QString copy = dir.filePath(QStringLiteral("copy-%1.ini").arg(++prefCopies_));
    EXPECT_TRUE(QFile::copy(prefsFile(), copy));
    return QSettings(copy, QSettings::IniFormat).value(key).toString();
  }

  // A folder where the preferences file was: every write of it fails.
  void breakPreferencesFile() {
    // The file has to go first because a folder cannot be made under a name in use; the result is
    // ignored since there may be no file yet.
    QFile::remove(prefsFile());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("prefs.ini")));
  }
  // Clears the way only: the earlier values are not restored, and there is no file until the next
  // write.
  void repairPreferencesFile() { ASSERT_TRUE(QDir(prefsFile()).removeRecursively()); }

  std::unique_ptr<BookStore> openVault() {
    std::unique_ptr<BookStore> vault;
    // The lambda lives until the end of this full expression, which covers the whole run. Keeping
    // the task and running it in a later statement would leave its captures dangling.
    runToEnd([&]() -> QCoro::Task<> { vault = co_await BookStore::open(secrets, paths); }());
    return vault;
  }

  AppState& loadState() {
    if (state) runToEnd(state->flushPendingWrites().settled());
    // The old state is destroyed before the new one loads, so two states never hold the same vault
    // and preferences file at once.
    state.reset();
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(env()); }());
    return *state;
  }

  AppStateTestAccess access() { return AppStateTestAccess{*state}; }

  // Members are destroyed in reverse order, so state goes first, while the secret store and the
  // folder still exist.
  QTemporaryDir dir;
  BookStorePaths paths;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<CloudSync> stateCloud;  // none: the program's own, which binds an identity at start-up
  std::unique_ptr<AppState> state;

 private:
  int prefCopies_ = 0;
};

}  // namespace tests
}  // namespace voma
