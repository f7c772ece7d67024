/*
 * Encrypts row after row with AES-256-GCM on one OpenSSL context. The constructor sets cipher,
 * nonce length and key, and builds the associated text once; seal then supplies only a new nonce
 * for each row, which restarts the context without repeating the key setup. Nonces come from a
 * buffer that nextNonce refills when it is used up.
 */
#include "domain/crypto/row_sealer.h"

#include <openssl/evp.h>

#include <span>
#include <stdexcept>

#include "domain/common/json_text.h"

namespace voma {
namespace {

// Nonces drawn in one call; a page of pulled entries takes a few such draws.
constexpr std::size_t kNoncesPerDraw = 256;

}  // namespace

struct RowSealer::Context {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

RowSealer::RowSealer(const Bytes& key, std::string_view bookId, std::string_view kind)
    : context_(std::make_unique<Context>()) {
  if (key.size() != BookCrypto::kKeySize) throw std::invalid_argument("AES-GCM key must be 32 bytes");
  if (!context_->ctx) throw std::runtime_error("AES-GCM: out of memory");
  EVP_CIPHER_CTX* ctx = context_->ctx;
  const int nonceSize = static_cast<int>(BookCrypto::kNonceSize);
  const bool keyed = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                     EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
                     EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr) == 1;
  if (!keyed) throw std::runtime_error("AES-GCM sealing failed");
  aad_ = BookCrypto::rowAssociatedText(bookId, kind, 1);
}

RowSealer::~RowSealer() = default;

const unsigned char* RowSealer::nextNonce() {
  // Both sides are 0 at the start, so the first call draws; after 256 nonces, 256 * 12 equals the
  // 3072 bytes held and a new draw replaces them.
  if (usedNonces_ * BookCrypto::kNonceSize == nonces_.size()) {
    nonces_ = BookCrypto::randomBytes(kNoncesPerDraw * BookCrypto::kNonceSize);
    usedNonces_ = 0;
  }
  // The count moves on before the row is sealed, so a nonce is spent even if sealing fails.
  return nonces_.data() + (usedNonces_++) * BookCrypto::kNonceSize;
}

RowSealer::SealedRow RowSealer::seal(const Json& payload) {
  std::string text = compactJsonText(payload);
  // OpenSSL takes lengths as int, so 2147483647 bytes is the most one call accepts.
  if (text.size() > 0x7fffffff) throw std::length_error("AES-GCM: input too large");
  const unsigned char* nonce = nextNonce();
  Bytes cipher(text.size());
  unsigned char tag[BookCrypto::kTagSize];
  EVP_CIPHER_CTX* ctx = context_->ctx;
  int len = 0;
  bool ok = EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad_.data()),
                              static_cast<int>(aad_.size())) == 1;
  if (ok && !text.empty()) {
    ok = EVP_EncryptUpdate(ctx, cipher.data(), &len, reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<int>(text.size())) == 1;
  }
  // Wiped before ok is tested, so a failed encryption clears the text too.
  wipeBytes(text);
  ok = ok && EVP_EncryptFinal_ex(ctx, cipher.data() + cipher.size(), &len) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(sizeof tag), tag) == 1;
  if (!ok) throw std::runtime_error("AES-GCM sealing failed");
  return {bytesToPublicBase64({nonce, BookCrypto::kNonceSize}), bytesToPublicBase64(tag),
          bytesToPublicBase64(cipher)};
}

}  // namespace voma
