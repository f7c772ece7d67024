#pragma once
// Seals many vault rows of one book and kind under one key, as writing a page of
// pulled entries does: the cipher context and its key schedule are made once, and
// the nonces are drawn from the system a few hundred at a time instead of with a
// system call for each row. Each nonce is still 12 fresh random bytes used for
// one row only, so a row is sealed as BookCrypto::seal seals it (version 1, the
// book, kind and version authenticated) and opens the same way.
// Not thread-safe: one sealer per worker.
#include <memory>
#include <string>
#include <string_view>

#include "domain/common/json.h"
#include "domain/crypto/book_crypto.h"

namespace voma {

class RowSealer {
 public:
  // The sealed parts of a row in base64, as the vault stores them.
  struct SealedRow {
    std::string nonce;
    std::string mac;
    std::string cipher;
  };

  RowSealer(const Bytes& key, std::string_view bookId, std::string_view kind);
  ~RowSealer();
  RowSealer(const RowSealer&) = delete;
  RowSealer& operator=(const RowSealer&) = delete;

  // The payload's compact JSON text sealed under a nonce of its own.
  SealedRow seal(const Json& payload);

 private:
  const unsigned char* nextNonce();

  struct Context;
  std::unique_ptr<Context> context_;
  std::string aad_;
  Bytes nonces_;
  std::size_t usedNonces_ = 0;
};

}  // namespace voma
