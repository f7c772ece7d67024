#include "domain/crypto/row_opener.h"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>

#include "domain/common/base64.h"

namespace voma {

struct RowOpener::Context {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool keyed = false;
  ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

RowOpener::RowOpener(const Bytes& key, std::string_view bookId, std::string_view kind)
    : context_(std::make_unique<Context>()) {
  if (!context_->ctx) throw std::runtime_error("AES-GCM: out of memory");
  // A key of another size opens nothing, as BookCrypto::open would.
  EVP_CIPHER_CTX* ctx = context_->ctx;
  const int nonceSize = static_cast<int>(BookCrypto::kNonceSize);
  context_->keyed = key.size() == BookCrypto::kKeySize &&
                    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
                    EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr) == 1;
  aad_.append(bookId).append("|").append(kind).append("|");
  aadPrefixSize_ = aad_.size();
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
  setAssociatedText(version);
  makeRoomForText(cipher_.size());
  if (!decrypt()) {
    // Text that failed its tag is cleared, and the buffer holds only zeros again.
    OPENSSL_cleanse(plain_.data(), textSize_);
    textSize_ = 0;
    return std::nullopt;
  }
  return std::string_view(plain_.data(), textSize_);
}

void RowOpener::setAssociatedText(std::int64_t version) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, version).ptr;
  aad_.resize(aadPrefixSize_);
  aad_.append(digits, end);
}

// Readies the buffer for a text of `size` bytes followed by zeros. Beyond the last
// text the buffer holds zeros already, so only what the last text leaves past the
// new one is cleared; a buffer too small is wiped before it is let go.
void RowOpener::makeRoomForText(std::size_t size) {
  if (size + kPlainPadding > plain_.size()) {
    OPENSSL_cleanse(plain_.data(), textSize_);
    plain_.assign(size + kPlainPadding, '\0');
  } else if (textSize_ > size) {
    OPENSSL_cleanse(plain_.data() + size, textSize_ - size);
  }
  textSize_ = size;
}

bool RowOpener::decrypt() {
  const auto bytes = [](const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); };
  auto* out = reinterpret_cast<unsigned char*>(plain_.data());
  EVP_CIPHER_CTX* ctx = context_->ctx;
  int len = 0;
  bool ok = EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, bytes(nonce_)) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, bytes(aad_), static_cast<int>(aad_.size())) == 1;
  if (ok && !cipher_.empty()) {
    ok = EVP_DecryptUpdate(ctx, out, &len, bytes(cipher_), static_cast<int>(cipher_.size())) == 1;
  }
  return ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_.size()), tag_.data()) == 1 &&
         EVP_DecryptFinal_ex(ctx, out + cipher_.size(), &len) == 1;
}

}  // namespace voma
