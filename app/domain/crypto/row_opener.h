#pragma once
// Opens many row envelopes of one book and kind with one key, as opening a book
// does: the cipher context and its key schedule are made once, the envelope's
// base64 fields are decoded with the table decoder (they are not secret), and the
// plain text lands in a buffer reused from row to row, which holds nothing but
// zeros beyond the last row's text. The outcome for each row is that of
// BookCrypto::open on the same envelope, short of parsing its JSON.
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
  void setAssociatedText(std::int64_t version);
  void makeRoomForText(std::size_t size);
  bool decrypt();

  struct Context;
  std::unique_ptr<Context> context_;
  std::string aad_;  // "book|kind|" and the row's version
  std::size_t aadPrefixSize_ = 0;
  std::string nonce_;
  std::string tag_;
  std::string cipher_;
  std::string plain_;  // the last row's text, then zeros to the end
  std::size_t textSize_ = 0;
};

}  // namespace voma
