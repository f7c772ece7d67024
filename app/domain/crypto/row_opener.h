#pragma once
// Opens many row envelopes of one book and kind with one key, as opening a book
// does: the cipher context and its key schedule are made once, the envelope's
// base64 fields are decoded with the table decoder (they are not secret), and the
// plain text lands in a buffer reused from row to row. The outcome for each row is
// that of BookCrypto::open on the same envelope, short of parsing its JSON.
// Not thread-safe: one opener per worker.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domain/crypto/book_crypto.h"

namespace voma {

class RowOpener {
 public:
  // Zero bytes that follow every plain text handed out, for parsers that read ahead.
  static constexpr std::size_t kPlainPadding = 64;

  RowOpener(const Bytes& key, std::string_view bookId, std::string_view kind);
  ~RowOpener();
  RowOpener(const RowOpener&) = delete;
  RowOpener& operator=(const RowOpener&) = delete;

  // The plain text of a row from its stored version and base64 fields; nothing when
  // it does not open. The text stays valid until the next call.
  std::optional<std::string_view> open(std::int64_t version, std::string_view nonce, std::string_view mac,
                                       std::string_view cipher);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  std::string bookId_;
  std::string kind_;
  std::string nonce_;
  std::string tag_;
  std::string cipher_;
  std::string plain_;
};

}  // namespace voma
