/*
 * Seals and opens byte strings with AES-256-GCM, either under keys the caller supplies or, for
 * wraps, under a secret agreed by X25519. The batch functions run their items through one Gcm
 * context, whose seal and open do the OpenSSL work. A wrap is a 32-byte public key followed by an
 * ordinary box, so both forms share that code. Strict opening throws at the first bad box, while
 * loose opening leaves a gap in its place.
 */
#include "domain/sync/sync_box.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

#include "domain/sync/sync_transport.h"

namespace voma {
namespace {

constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
constexpr std::size_t kKey = 32;

void ensureSodium() {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure; the static runs it once even when several workers arrive together.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

// OpenSSL takes lengths as int; 0x7fffffff is the largest that fits, and a longer input throws
// instead of turning negative.
int intSize(std::size_t size) {
  if (size > 0x7fffffff) throw std::length_error("AES-GCM: input too large");
  return static_cast<int>(size);
}

// One AES-256-GCM context for a whole batch; the key and nonce change per item.
class Gcm {
 public:
  Gcm() : ctx_(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free) {
    if (!ctx_) throw std::runtime_error("AES-GCM: out of memory");
  }

  // nonce | tag | ciphertext appended to out.
  bool seal(const unsigned char* key, const Bytes& plain, unsigned char* out) {
    // A fresh random nonce for every box, because reusing one under the same key breaks GCM; it is
    // written straight into the first 12 bytes of out.
    randombytes_buf(out, kNonce);
    int len = 0;
    EVP_CIPHER_CTX* c = ctx_.get();
    // The cipher is chosen first, then the nonce length, then key and nonce, since the length has
    // to be set before the nonce is read. Running all three again resets the context for the next
    // item.
    bool ok = EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, intSize(kNonce), nullptr) == 1 &&
              EVP_EncryptInit_ex(c, nullptr, nullptr, key, out) == 1;
    if (ok && !plain.empty()) {
      ok = EVP_EncryptUpdate(c, out + kNonce + kTag, &len, plain.data(), intSize(plain.size())) == 1;
    }
    return ok && EVP_EncryptFinal_ex(c, out + kNonce + kTag + plain.size(), &len) == 1 &&
           EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, intSize(kTag), out + kNonce) == 1;
  }

  // The ciphertext after nonce and tag, opened; nothing when it does not authenticate.
  std::optional<Bytes> open(const unsigned char* key, const unsigned char* box, std::size_t size) {
    // The subtraction is unsigned, so callers must pass at least 28 bytes; exactly 28 means an
    // empty plaintext.
    const std::size_t cipherSize = size - kNonce - kTag;
    Bytes plain(cipherSize);
    unsigned char tag[kTag];
    std::copy(box + kNonce, box + kNonce + kTag, tag);
    int len = 0;
    EVP_CIPHER_CTX* c = ctx_.get();
    bool ok = EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, intSize(kNonce), nullptr) == 1 &&
              EVP_DecryptInit_ex(c, nullptr, nullptr, key, box) == 1;
    if (ok && cipherSize > 0) {
      ok = EVP_DecryptUpdate(c, plain.data(), &len, box + kNonce + kTag, intSize(cipherSize)) == 1;
    }
    // GCM checks the tag only in the final call, so the bytes decrypted until then are unproven
    // and are wiped when it fails.
    ok = ok && EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, intSize(kTag), tag) == 1 &&
         EVP_DecryptFinal_ex(c, plain.data() + plain.size(), &len) == 1;
    if (!ok) {
      wipeBytes(plain);
      return std::nullopt;
    }
    return plain;
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_;
};

void requireSameLength(std::size_t keys, std::size_t items) {
  if (keys != items) throw std::invalid_argument("one key for every item");
}

Bytes sealOne(Gcm& gcm, const Bytes& key, const Bytes& plain) {
  if (key.size() != kKey) throw std::invalid_argument("AES-GCM key must be 32 bytes");
  Bytes box(kSyncBoxOverhead + plain.size());
  if (!gcm.seal(key.data(), plain, box.data())) throw std::runtime_error("AES-GCM sealing failed");
  return box;
}

std::optional<Bytes> openOne(Gcm& gcm, const Bytes& key, const Bytes& box) {
  if (key.size() != kKey || box.size() < kSyncBoxOverhead) return std::nullopt;
  return gcm.open(key.data(), box.data(), box.size());
}

// X25519 of a private key and a peer's public key; false for a low-order peer key,
// which libsodium refuses rather than give an all-zero secret.
bool sharedSecret(const unsigned char* privateKey, const unsigned char* peerPublic, unsigned char* out) {
  return crypto_scalarmult(out, privateKey, peerPublic) == 0;
}

}  // namespace

std::vector<Bytes> sealSyncBoxes(const std::vector<Bytes>& keys, const std::vector<Bytes>& items) {
  ensureSodium();
  requireSameLength(keys.size(), items.size());
  Gcm gcm;
  std::vector<Bytes> boxes;
  boxes.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) boxes.push_back(sealOne(gcm, keys[i], items[i]));
  return boxes;
}

std::vector<Bytes> openSyncBoxes(const std::vector<Bytes>& keys, const std::vector<Bytes>& boxes) {
  requireSameLength(keys.size(), boxes.size());
  Gcm gcm;
  std::vector<Bytes> plains;
  plains.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].size() < kSyncBoxOverhead) throw CloudSyncException("decrypt");
    std::optional<Bytes> plain = openOne(gcm, keys[i], boxes[i]);
    // A key that is not 32 bytes ends here too, because openOne gives nothing for it.
    if (!plain) throw std::runtime_error("AES-GCM: the box does not authenticate");
    plains.push_back(std::move(*plain));
  }
  return plains;
}

std::vector<std::optional<Bytes>> openSyncBoxesLoose(const std::vector<Bytes>& keys, const std::vector<Bytes>& boxes) {
  Gcm gcm;
  std::vector<std::optional<Bytes>> plains;
  plains.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Surplus boxes get no value, keeping plains[i] matched to boxes[i]; surplus keys are ignored.
    plains.push_back(i < keys.size() ? openOne(gcm, keys[i], boxes[i]) : std::nullopt);
  }
  return plains;
}

Bytes sealSyncWrap(const Bytes& recipientPublicKey, const Bytes& plain) {
  ensureSodium();
  if (recipientPublicKey.size() != crypto_scalarmult_BYTES) throw std::invalid_argument("an X25519 key is 32 bytes");
  Bytes ephemeralSecret(crypto_scalarmult_SCALARBYTES);
  randombytes_buf(ephemeralSecret.data(), ephemeralSecret.size());
  Bytes shared(crypto_scalarmult_BYTES);
  Bytes wrap(kSyncWrapOverhead + plain.size());
  // The ephemeral public key goes in front, since the recipient needs it to derive the same
  // secret; the private half is wiped right after the agreement.
  crypto_scalarmult_base(wrap.data(), ephemeralSecret.data());
  const bool agreed = sharedSecret(ephemeralSecret.data(), recipientPublicKey.data(), shared.data());
  wipeBytes(ephemeralSecret);
  if (!agreed) throw std::invalid_argument("the recipient's X25519 key is of low order");
  Gcm gcm;
  const bool sealed = gcm.seal(shared.data(), plain, wrap.data() + crypto_scalarmult_BYTES);
  wipeBytes(shared);
  if (!sealed) throw std::runtime_error("AES-GCM sealing failed");
  return wrap;
}

std::optional<Bytes> openSyncWrap(const Bytes& encSeed, const Bytes& wrap) {
  if (wrap.size() < kSyncWrapOverhead || encSeed.size() != crypto_scalarmult_SCALARBYTES) return std::nullopt;
  ensureSodium();
  Bytes shared(crypto_scalarmult_BYTES);
  if (!sharedSecret(encSeed.data(), wrap.data(), shared.data())) return std::nullopt;
  Gcm gcm;
  // At least 60 bytes came in, so after the 32-byte public key at least 28 remain, which is what
  // open needs.
  std::optional<Bytes> plain =
      gcm.open(shared.data(), wrap.data() + crypto_scalarmult_BYTES, wrap.size() - crypto_scalarmult_BYTES);
  wipeBytes(shared);
  return plain;
}

}  // namespace voma
