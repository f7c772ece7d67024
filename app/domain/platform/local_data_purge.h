#pragma once
// Removes every trace of the application from this computer for the current
// user: the hardware key, our secure-store entries, the vault and the folder it
// lives in, older layouts, the profile seal, the cover pictures and our temporary
// files. Nothing of anybody else's is touched.
#include <QCoro/QCoroTask>

#include <filesystem>
#include <memory>

#include "domain/vault/book_store.h"

namespace voma {

class SecretStore;

struct PurgePaths {
  BookStorePaths store;
  std::filesystem::path tempDir;
  // Where the private temporary folder lives (empty: in tempDir).
  std::filesystem::path privateTempBase;

  // The platform's folders and the system's temporary folder.
  static PurgePaths standard();
};

// Asks the host to delete the hardware key first; unless it confirms, fails with
// the StateError "Could not remove hardware key" and removes nothing. Then removes
// the rest in a fixed order and fails with the first file-system or store error;
// what was removed before stays removed.
QCoro::Task<void> purgeWindowsLocalData(PurgePaths paths, std::shared_ptr<SecretStore> secrets);
QCoro::Task<void> purgeWindowsLocalData();

}  // namespace voma
