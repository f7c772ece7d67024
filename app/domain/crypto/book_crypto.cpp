/*
 * Seals and opens data with AES-256-GCM and derives the recovery key with Argon2id. Rows, boxes
 * and wrapped keys all pass through one sealing routine and one in-place opening routine, and
 * differ in how they store nonce, tag and cipher text and in the associated text they bind. The
 * associated text is not secret but must be rebuilt exactly when opening, or the tag check fails.
 * Openers answer a wrong key or damaged data with an empty result, whereas sealing and key
 * derivation throw. Buffers with plain text or keys are wiped once they have been used.
 */
#include "domain/crypto/book_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <span>
#include <stdexcept>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/json_text.h"

namespace voma {
namespace {

void ensureSodium() {
  // Runs once, also when threads arrive together, and keeps its result, so after a failure each
  // later call throws again. sodium_init gives 1 when the library was already set up, hence the
  // test for >= 0.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCipherCtx() {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw std::runtime_error("AES-GCM: out of memory");
  return ctx;
}

int intSize(std::size_t size) {
  // OpenSSL takes lengths as int; a larger size would turn negative or be cut by the cast.
  if (size > 0x7fffffff) throw std::length_error("AES-GCM: input too large");
  return static_cast<int>(size);
}

struct Sealed {
  Bytes nonce;
  Bytes tag;
  Bytes cipher;
};

using ByteSpan = std::span<const unsigned char>;

Sealed aesGcmSeal(const Bytes& key, ByteSpan plain, std::string_view aad) {
  if (key.size() != BookCrypto::kKeySize) throw std::invalid_argument("AES-GCM key must be 32 bytes");
  // A fresh random nonce for each sealing, since GCM loses its protection when a nonce repeats
  // under the same key. GCM does not pad, so the cipher text is as long as the plain text.
  Sealed out{BookCrypto::randomBytes(BookCrypto::kNonceSize), Bytes(BookCrypto::kTagSize), Bytes(plain.size())};
  CipherCtx ctx = newCipherCtx();
  int len = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce loaded, because the nonce is read by that length.
  bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, intSize(out.nonce.size()), nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out.nonce.data()) == 1;
  if (ok && !aad.empty()) {
    // A null output marks the input as associated text, which is authenticated but not encrypted;
    // it has to go in before the data.
    ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                           intSize(aad.size())) == 1;
  }
  if (ok && !plain.empty()) {
    ok = EVP_EncryptUpdate(ctx.get(), out.cipher.data(), &len, plain.data(), intSize(plain.size())) == 1;
  }
  // The tag exists only after the final step, which itself adds no bytes in GCM.
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), out.cipher.data() + plain.size(), &len) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, intSize(out.tag.size()), out.tag.data()) == 1;
  if (!ok) throw std::runtime_error("AES-GCM sealing failed");
  return out;
}

// Decrypts the bytes where they are; false (the bytes wiped) when they do not open.
bool aesGcmOpenInPlace(const Bytes& key, ByteSpan nonce, ByteSpan tag, std::span<unsigned char> data,
                       std::string_view aad) {
  if (key.size() != BookCrypto::kKeySize || nonce.size() != BookCrypto::kNonceSize ||
      tag.size() != BookCrypto::kTagSize || data.size() > 0x7fffffff) {
    return false;
  }
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  // The control call takes a non-const pointer, so it gets a copy of the tag.
  Bytes tagCopy(tag.begin(), tag.end());
  unsigned char end[16];
  int len = 0;
  bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1;
  if (ok && !aad.empty()) {
    ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                           static_cast<int>(aad.size())) == 1;
  }
  if (ok && !data.empty()) {
    // Writes plain text over the cipher text before the tag has been checked, so nothing in data
    // may be used until the final step succeeds.
    ok = EVP_DecryptUpdate(ctx.get(), data.data(), &len, data.data(), static_cast<int>(data.size())) == 1;
  }
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagCopy.size()), tagCopy.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx.get(), end, &len) == 1;
  // The bytes decrypted so far are unverified, and the cipher text is already overwritten: after a
  // failed tag check the same buffer cannot be tried with another key.
  if (!ok && !data.empty()) OPENSSL_cleanse(data.data(), data.size());
  return ok;
}

std::optional<Bytes> aesGcmOpen(const Bytes& key, ByteSpan nonce, ByteSpan tag, ByteSpan cipher, std::string_view aad) {
  // Works on a copy, so the caller's cipher text survives a failed attempt.
  Bytes plain(cipher.begin(), cipher.end());
  if (!aesGcmOpenInPlace(key, nonce, tag, plain, aad)) return std::nullopt;
  return plain;
}

// A text field of a sealed form: missing is empty, another type is a failure.
std::optional<std::string> textField(const Json& obj, const char* key) {
  const auto it = obj.find(key);
  if (it == obj.end()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Bytes> base64Field(const Json& obj, const char* key) {
  const auto text = textField(obj, key);
  if (!text) return std::nullopt;
  return base64ToBytes(*text);
}

Bytes toBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The JSON object in UTF-8 plain text; nothing for anything else.
std::optional<Json> parseObject(const Bytes& plain) {
  Json value = Json::parse(plain.begin(), plain.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// The set that \s matches in JavaScript; unlike the list used for trimming texts, it lacks U+0085.
// It decides which characters drop out of a recovery code before the key is derived, so changing
// it can change the key of a typed code.
bool isJsSpace(UChar32 c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

void wipeBytes(Bytes& bytes) {
  // A plain memset on a buffer that is about to be freed may be optimised away; this call is not.
  // The contents become zeros but the size stays.
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void wipeBytes(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
}

std::string bytesToPublicBase64(std::span<const unsigned char> bytes) {
  return base64EncodePublic(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string bytesToBase64(const Bytes& bytes) {
  return base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<Bytes> base64ToBytes(std::string_view text) {
  auto decoded = base64Decode(text);
  if (!decoded) return std::nullopt;
  Bytes bytes(decoded->begin(), decoded->end());
  // The decoder's own buffer holds the same bytes as the result and may be a key, so it is wiped
  // as well.
  wipeBytes(*decoded);
  return bytes;
}

// Brings the spellings of one code to a single form, since the result is the password of the
// derivation: "abcd-ef gh" and "ABCDEFGH" both give ABCDEFGH.
std::string normalizeRecoveryCode(std::string_view code) {
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(code.data(), static_cast<int32_t>(code.size())));
  icu::UnicodeString kept;
  for (int32_t i = 0; i < input.length();) {
    const UChar32 c = input.char32At(i);
    if (c != '-' && !isJsSpace(c)) kept.append(c);
    // A character beyond U+FFFF takes two UTF-16 units, so the index moves by its length.
    i += U16_LENGTH(c);
  }
  // The root locale keeps the result independent of the device's language; Turkish rules would
  // turn i into a dotted capital.
  kept.toUpper(icu::Locale::getRoot());
  std::string out;
  kept.toUTF8String(out);
  return out;
}

// Binds a sealed row to its place: book b1, kind k and version 1 give b1|k|1, so a row moved to
// another book or kind no longer opens.
std::string BookCrypto::rowAssociatedText(std::string_view bookId, std::string_view kind, std::int64_t version) {
  std::string aad;
  aad.append(bookId).append("|").append(kind).append("|").append(std::to_string(version));
  return aad;
}

Json BookCrypto::seal(const Bytes& key, std::string_view bookId, std::string_view kind, const Json& payload,
                      std::int64_t rev) {
  std::string text = compactJsonText(payload);
  Bytes plain = toBytes(text);
  wipeBytes(text);
  // The version here must equal the v written below, because open rebuilds the associated text
  // from the envelope's own fields.
  Sealed sealed = aesGcmSeal(key, plain, rowAssociatedText(bookId, kind, 1));
  wipeBytes(plain);
  Json envelope = Json::object();
  envelope["v"] = 1;
  envelope["bookId"] = std::string(bookId);
  envelope["kind"] = std::string(kind);
  envelope["rev"] = rev;
  // The sealed parts are no secret: written by table, not by libsodium's constant-time encoder.
  envelope["nonce"] = bytesToPublicBase64(sealed.nonce);
  envelope["mac"] = bytesToPublicBase64(sealed.tag);
  envelope["cipher"] = bytesToPublicBase64(sealed.cipher);
  return envelope;
}

// Lays the box out as nonce, tag, cipher text without any separators; openBoxInPlace cuts it at
// the same fixed sizes, so the two must change together.
Bytes BookCrypto::sealBox(const Bytes& key, std::span<const unsigned char> plain, std::string_view aad) {
  Sealed sealed = aesGcmSeal(key, plain, aad);
  Bytes box;
  box.reserve(kNonceSize + kTagSize + sealed.cipher.size());
  box.insert(box.end(), sealed.nonce.begin(), sealed.nonce.end());
  box.insert(box.end(), sealed.tag.begin(), sealed.tag.end());
  box.insert(box.end(), sealed.cipher.begin(), sealed.cipher.end());
  return box;
}

// The returned span points into the caller's box and lives no longer than it. A failed tag check
// leaves the cipher part wiped.
std::optional<std::span<unsigned char>> BookCrypto::openBoxInPlace(const Bytes& key, std::span<unsigned char> box,
                                                                   std::string_view aad) {
  // A box of exactly this size is allowed and stands for an empty plain text.
  if (box.size() < kNonceSize + kTagSize) return std::nullopt;
  const std::span<unsigned char> plain = box.subspan(kNonceSize + kTagSize);
  if (!aesGcmOpenInPlace(key, box.first(kNonceSize), box.subspan(kNonceSize, kTagSize), plain, aad)) {
    return std::nullopt;
  }
  return plain;
}

std::optional<Json> BookCrypto::open(const Bytes& key, const Json& envelope) {
  try {
    if (!envelope.is_object()) return std::nullopt;
    const auto bookId = textField(envelope, "bookId");
    const auto kind = textField(envelope, "kind");
    // Without a v the associated text ends in |0, whereas seal binds |1, so a row from seal that
    // lost its v fails the tag check.
    std::int64_t version = 0;
    if (const auto it = envelope.find("v"); it != envelope.end()) {
      if (!it->is_number_integer()) return std::nullopt;
      version = it->get<std::int64_t>();
    }
    const auto cipher = base64Field(envelope, "cipher");
    const auto nonce = base64Field(envelope, "nonce");
    const auto tag = base64Field(envelope, "mac");
    if (!bookId || !kind || !cipher || !nonce || !tag) return std::nullopt;
    auto plain = aesGcmOpen(key, *nonce, *tag, *cipher, rowAssociatedText(*bookId, *kind, version));
    if (!plain) return std::nullopt;
    auto payload = parseObject(*plain);
    // The parsed payload has its own copy by now; the raw text is wiped whether or not it was a
    // JSON object.
    wipeBytes(*plain);
    return payload;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string BookCrypto::wrapKey(const Bytes& wrappingKey, const Bytes& plain) {
  // Binds no associated text, and unwrapKey must pass the same empty value. The plain bytes may
  // have any length, not just that of a key: sync secrets are wrapped here too.
  const Sealed sealed = aesGcmSeal(wrappingKey, plain, {});
  Json wrap = Json::object();
  wrap["nonce"] = bytesToBase64(sealed.nonce);
  wrap["mac"] = bytesToBase64(sealed.tag);
  wrap["cipher"] = bytesToBase64(sealed.cipher);
  return wrap.dump();
}

std::optional<Bytes> BookCrypto::unwrapKey(const Bytes& wrappingKey, std::string_view wrapText) {
  try {
    const Json wrap = Json::parse(wrapText, nullptr, false);
    if (wrap.is_discarded() || !wrap.is_object()) return std::nullopt;
    const auto cipher = base64Field(wrap, "cipher");
    const auto nonce = base64Field(wrap, "nonce");
    const auto tag = base64Field(wrap, "mac");
    if (!cipher || !nonce || !tag) return std::nullopt;
    // The tag check is what tells a wrong wrapping key from the right one, so the caller gets
    // nothing instead of garbage bytes.
    return aesGcmOpen(wrappingKey, *nonce, *tag, *cipher, {});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Bytes BookCrypto::newBmk() { return randomBytes(kKeySize); }

Bytes BookCrypto::randomBytes(std::size_t count) {
  ensureSodium();
  Bytes out(count);
  if (count > 0) randombytes_buf(out.data(), count);
  return out;
}

Bytes BookCrypto::recoveryKey(std::string_view recoveryCode, const Bytes& salt) {
  ensureSodium();
  // libsodium reads exactly this many bytes through a bare pointer, so a shorter salt would be
  // read past its end.
  if (salt.size() != crypto_pwhash_SALTBYTES) throw std::invalid_argument("recovery salt must be 16 bytes");
  std::string password = normalizeRecoveryCode(recoveryCode);
  Bytes key(kKeySize);
  // Three passes over 32 MiB. These numbers and the algorithm are part of the format: they are not
  // stored in the seal, so changing one derives another key and existing seals stop opening.
  const int rc = crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(), 3,
                               std::size_t{32} * 1024 * 1024, crypto_pwhash_ALG_ARGON2ID13);
  // Comes before the result is checked, so that the password is wiped on failure too; the usual
  // failure is that the memory cannot be had.
  wipeBytes(password);
  if (rc != 0) throw std::runtime_error("Argon2id derivation failed");
  return key;
}

}  // namespace voma
