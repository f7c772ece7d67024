#pragma once
// Decrypted copies of attachments and documents never go into a shared temporary
// folder under a guessable name: they go into a folder of this user's own (mode
// 0700, checked on every use) inside the user's runtime folder when there is one
// (else the system temporary folder), each file created exclusively with mode 0600
// under a random name; a link planted at that name is never followed.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "domain/crypto/book_crypto.h"

namespace voma {

// Where the private folder lives: $XDG_RUNTIME_DIR when it names an existing
// folder, else the system temporary folder.
std::filesystem::path privateTempBase();

// Where the user's private folder below base is; nothing is created or checked.
std::filesystem::path privateTempDirPath(const std::filesystem::path& base);

// The user's private folder below base; created when missing. Fails when the path
// exists but is not a directory owned by this user and closed to everyone else.
std::filesystem::path privateTempDir(const std::filesystem::path& base = privateTempBase());

// Writes the bytes to a new file in the private folder and returns its path; the
// name is random and ends with suffix (".pdf").
std::filesystem::path writePrivateTempFile(std::string_view suffix, const Bytes& content,
                                           const std::filesystem::path& base = privateTempBase());

// A file name safe to write: "/", "\", ":" and NUL become "_", white space is
// trimmed, an empty result, "." or ".." becomes fallback, and a name longer than
// maxChars characters keeps its last maxChars.
std::string cleanTempFileName(std::string_view name, std::size_t maxChars, std::string_view fallback);

// Writes the bytes to a new file "<prefix><random>-<name>" in the private folder
// (prefix "voma-fit-", name already cleaned) and returns its path.
std::filesystem::path writePrivateTempNamed(std::string_view prefix, std::string_view name, const Bytes& content,
                                            const std::filesystem::path& base = privateTempBase());

// Creates a new folder "<prefix><random>" (mode 0700) in the private folder.
std::filesystem::path makePrivateTempFolder(std::string_view prefix,
                                            const std::filesystem::path& base = privateTempBase());

// Writes the bytes to a new file inside a folder made by makePrivateTempFolder;
// fails when the name is taken (also by a link).
void writeNewFileIn(const std::filesystem::path& folder, std::string_view name, const Bytes& content);

// Removes a file or folder of the private folder (a folder with its contents);
// links are removed, never followed. Errors are ignored.
void removePrivateTemp(const std::filesystem::path& path);

// Removes every entry of the private folder whose name begins with one of the
// prefixes; returns how many went. A missing folder removes nothing.
std::size_t sweepPrivateTemp(std::initializer_list<std::string_view> prefixes,
                             const std::filesystem::path& base = privateTempBase());

}  // namespace voma
