#pragma once
// The profile seal: {v: 1, kind: "app" | "device", wrap: key wrap text of the
// profile's compact JSON}. Opening never fails: a seal that does not open under
// the key, or holds JSON of the wrong shape, is nothing.
#include <optional>
#include <string>
#include <string_view>

#include "domain/crypto/book_crypto.h"
#include "domain/records/local_profile.h"

namespace voma {

std::string sealLocalProfile(const Bytes& key, const LocalProfile& profile, bool isAppKey);
std::optional<LocalProfile> openLocalProfile(std::string_view sealText, const Bytes& key);

// The bytes of an older payee image file; nothing for an empty path, a missing
// file or a read error.
std::optional<Bytes> readPayeeImageFile(const std::string& path);
// Deletes the file when it exists; errors are ignored.
void deletePayeeImageFile(const std::string& path);

}  // namespace voma
