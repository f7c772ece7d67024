#pragma once
// Points the system temporary folder (TMPDIR) and the user's runtime folder
// (XDG_RUNTIME_DIR, where the private folder goes) at two fresh folders below
// root for as long as it lives, so that a test sees every file the program
// leaves in either; the old values come back at its end.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voma::tests {

class FreshTempFolders {
 public:
  explicit FreshTempFolders(const std::filesystem::path& root) : tmp(root / "tmp"), runtime(root / "run") {
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);  // as the session's own runtime folder is
    set("TMPDIR", tmp);
    set("XDG_RUNTIME_DIR", runtime);
  }
  ~FreshTempFolders() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        setenv(name, old->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  FreshTempFolders(const FreshTempFolders&) = delete;
  FreshTempFolders& operator=(const FreshTempFolders&) = delete;

  const std::filesystem::path tmp;
  const std::filesystem::path runtime;

 private:
  void set(const char* name, const std::filesystem::path& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace voma::tests
