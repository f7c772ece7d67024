/*
 * Turns a profile into a sealed JSON text and back, and reads or deletes payee image files on
 * disk. Sealing dumps the profile, encrypts it through BookCrypto::wrapKey and stores the result
 * under wrap beside two plain labels. Opening reads only wrap, so the caller must already know
 * which key fits.
 */
#include "domain/crypto/profile_seal.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace voma {

std::string sealLocalProfile(const Bytes& key, const LocalProfile& profile, bool isAppKey) {
  std::string text = profile.toJson().dump();
  Bytes plain(text.begin(), text.end());
  wipeBytes(text);
  Json seal = Json::object();
  seal["v"] = 1;
  seal["kind"] = isAppKey ? "app" : "device";
  seal["wrap"] = BookCrypto::wrapKey(key, plain);
  wipeBytes(plain);
  return seal.dump();
}

std::optional<LocalProfile> openLocalProfile(std::string_view sealText, const Bytes& key) {
  try {
    const Json seal = Json::parse(sealText, nullptr, false);
    if (seal.is_discarded() || !seal.is_object()) return std::nullopt;
    const auto wrap = seal.find("wrap");
    if (wrap == seal.end() || !wrap->is_string() || wrap->get_ref<const std::string&>().empty()) return std::nullopt;
    auto plain = BookCrypto::unwrapKey(key, wrap->get_ref<const std::string&>());
    if (!plain) return std::nullopt;
    const Json profile = Json::parse(plain->begin(), plain->end(), nullptr, false);
    wipeBytes(*plain);
    if (profile.is_discarded() || !profile.is_object()) return std::nullopt;
    // Fields of the wrong type may throw here, and the catch below turns that into nothing.
    return LocalProfile::fromJson(profile);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Bytes> readPayeeImageFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // With an error_code the check answers false on trouble instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty byte string, which differs from nothing.
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

void deletePayeeImageFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace voma
