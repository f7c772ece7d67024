#include "domain/crypto/row_opener.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "domain/common/base64.h"

namespace voma {

struct RowOpener::Context {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool keyed = false;
  ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

RowOpener::RowOpener(const Bytes& key, std::string_view bookId, std::string_view kind)
    : context_(std::make_unique<Context>()), bookId_(bookId), kind_(kind) {
  if (!context_->ctx) throw std::runtime_error("AES-GCM: out of memory");
  // A key of another size opens nothing, as BookCrypto::open would.
  EVP_CIPHER_CTX* ctx = context_->ctx;
  const int nonceSize = static_cast<int>(BookCrypto::kNonceSize);
  context_->keyed = key.size() == BookCrypto::kKeySize &&
                    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
                    EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr) == 1;
}

RowOpener::~RowOpener() { wipeBytes(plain_); }

std::optional<std::string_view> RowOpener::open(std::int64_t version, std::string_view nonce, std::string_view mac,
                                                std::string_view cipher) {
  if (!context_->keyed) return std::nullopt;
  if (!base64DecodePublic(nonce, nonce_) || !base64DecodePublic(mac, tag_) || !base64DecodePublic(cipher, cipher_)) {
    return std::nullopt;
  }
  if (nonce_.size() != BookCrypto::kNonceSize || tag_.size() != BookCrypto::kTagSize ||
      cipher_.size() > 0x7fffffff) {
    return std::nullopt;
  }
  const auto bytes = [](const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); };
  std::string aad;
  aad.append(bookId_).append("|").append(kind_).append("|").append(std::to_string(version));
  wipeBytes(plain_);
  plain_.assign(cipher_.size() + kPlainPadding, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain_.data());
  EVP_CIPHER_CTX* ctx = context_->ctx;
  int len = 0;
  bool ok = EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, bytes(nonce_)) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1;
  if (ok && !cipher_.empty()) {
    ok = EVP_DecryptUpdate(ctx, out, &len, bytes(cipher_), static_cast<int>(cipher_.size())) == 1;
  }
  ok = ok &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_.size()), tag_.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx, out + cipher_.size(), &len) == 1;
  if (!ok) {
    wipeBytes(plain_);
    return std::nullopt;
  }
  return std::string_view(plain_.data(), cipher_.size());
}

}  // namespace voma
