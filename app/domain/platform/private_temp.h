#pragma once
// Decrypted copies of attachments and documents never go into a shared temporary
// folder under a guessable name: they go into a folder of this user's own (mode
// 0700, checked on every use) inside the temporary location, each file created
// exclusively with mode 0600 under a random name.
#include <filesystem>
#include <string_view>

#include "domain/crypto/book_crypto.h"

namespace voma {

// Where the user's private folder below base is; nothing is created or checked.
std::filesystem::path privateTempDirPath(const std::filesystem::path& base);

// The user's private folder below base (the system temporary folder by default);
// created when missing. Fails when the path exists but is not a directory owned by
// this user and closed to everyone else.
std::filesystem::path privateTempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());

// Writes the bytes to a new file in the private folder and returns its path; the
// name is random and ends with suffix (".pdf").
std::filesystem::path writePrivateTempFile(std::string_view suffix, const Bytes& content,
                                           const std::filesystem::path& base =
                                               std::filesystem::temp_directory_path());

}  // namespace voma
