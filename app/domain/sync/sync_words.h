#pragma once
// Rules over the error words of cloud operations that the book pages show, and
// the outcome of sealing the buckets of settled approval documents.
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Whether a page that failed to leave, delete or unshare a cloud book may offer
// to go on locally: not on success, nor when the book is already gone or left,
// locked, or being re-keyed.
bool cloudErrorAllowsLocalDrop(const std::optional<std::string>& word);

// A short code to append to a failure message: the trimmed text when it has 1 to
// 40 characters, else "unknown".
std::string grantErrorCode(const std::optional<std::string>& text);

struct DocSealResult {
  std::optional<std::string> error;  // none: every document was sealed
  std::optional<std::string> docId;  // the document that failed, when known

  static DocSealResult ok() { return {}; }
  static DocSealResult invalidBook() { return {"invalid_book", std::nullopt}; }
  static DocSealResult missingServer() { return {"missing_server", std::nullopt}; }
  bool operator==(const DocSealResult&) const = default;
};

}  // namespace voma
