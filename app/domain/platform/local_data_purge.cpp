/*
 * Wipes the application's local data in a fixed order: hardware key, stored secrets, application
 * folder, items in the documents folder, older vaults, then temporary files. Each step throws on
 * failure, which ends the run and leaves the later steps undone. Files already gone are skipped,
 * so the file steps can be repeated after a partial run.
 */
#include "domain/platform/local_data_purge.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "domain/platform/platform_hardware_key.h"
#include "domain/platform/private_temp.h"
#include "domain/crypto/secret_store.h"
#include "domain/common/state_error.h"

namespace voma {
namespace fs = std::filesystem;
namespace {

// The status is read without following links, so a dangling link still counts as present, and
// remove_all deletes a link itself and not what it points to.
void removeTree(const fs::path& path) {
  if (fs::exists(fs::symlink_status(path))) fs::remove_all(path);
}

void removeFile(const fs::path& path) {
  if (fs::exists(fs::symlink_status(path))) fs::remove(path);
}

// The older databases folders, each once even when two names lead to it.
std::vector<fs::path> distinctFolders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> seen;
  std::vector<fs::path> out;
  for (const fs::path& folder : folders) {
    // weakly_canonical resolves links and also accepts a folder that does not exist. The resolved
    // form serves only for comparison; the caller gets the path as given.
    const fs::path resolved = fs::weakly_canonical(folder);
    if (std::find(seen.begin(), seen.end(), resolved) != seen.end()) continue;
    seen.push_back(resolved);
    out.push_back(folder);
  }
  return out;
}

void removeOlderVaults(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : distinctFolders(folders)) {
    // The suffixes are those SQLite gives its side files, which can hold database pages and so
    // must go with the vault.
    for (const std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
      removeFile(folder / (std::string(kVaultFileName) + std::string(suffix)));
    }
  }
}

// Plain files directly in the temporary folder whose names begin with "voma-";
// links and folders stay, except our own private folder.
void removeTempFiles(const fs::path& tempDir, const fs::path& privateBase) {
  // Paths are gathered first and deleted afterwards, because it is unspecified whether a directory
  // iterator notices changes made while it runs.
  std::vector<fs::path> doomed;
  std::error_code missing;
  for (const fs::directory_entry& entry : fs::directory_iterator(tempDir, missing)) {
    const std::string name = entry.path().filename().string();
    // is_regular_file follows links, so the separate symlink test is what keeps a link to a plain
    // file out of the list.
    if (name.rfind("voma-", 0) == 0 && entry.is_regular_file() && !entry.is_symlink()) doomed.push_back(entry.path());
  }
  for (const fs::path& path : doomed) fs::remove(path);
  const fs::path privateDir = privateTempDirPath(privateBase.empty() ? tempDir : privateBase);
  // A link bearing the private folder's name is not a directory by this status and stays.
  if (fs::is_directory(fs::symlink_status(privateDir))) fs::remove_all(privateDir);
}

}  // namespace

PurgePaths PurgePaths::standard() { return PurgePaths{BookStorePaths::standard(), fs::temp_directory_path(), voma::privateTempBase()}; }

QCoro::Task<void> purgeWindowsLocalData(PurgePaths paths, std::shared_ptr<SecretStore> secrets) {
  // This must stay first: a refusal or a channel error stops the purge while the secrets and files
  // are still there.
  if (!co_await PlatformHardwareKey::instance().destroyChecked()) throw StateError("Could not remove hardware key");
  co_await secrets->removeAll();
  // A folder the platform cannot name is skipped, never read as the working directory.
  if (!paths.store.appSupportDir.empty()) removeTree(paths.store.appSupportDir);
  if (const fs::path& documents = paths.store.documentsDir; !documents.empty()) {
    removeTree(documents / kLegacyBooksFolderName);
    removeFile(documents / kProfileSealFileName);
    removeTree(documents / kBookCoversFolderName);
  }
  removeOlderVaults(paths.store.olderVaultDirs);
  removeTempFiles(paths.tempDir, paths.privateTempBase);
}

QCoro::Task<void> purgeWindowsLocalData() {
  co_await purgeWindowsLocalData(PurgePaths::standard(), vomaSecretStore());
}

}  // namespace voma
