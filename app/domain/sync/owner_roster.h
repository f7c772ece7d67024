#pragma once
// The owner roster: the owner's devices, sent as one "owners_put" per device so
// that every device of the owner learns the others. And the device that made a
// book, read from the end of the book's id.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

struct OwnerRosterEntry {
  std::string id;  // the device id
  std::string code;
  std::string name;
  std::string kind = "phone";  // "desktop" or "phone"; read as sent
  Json toJson() const;
  bool operator==(const OwnerRosterEntry&) const = default;
};

// Sorted by id; entries without an id left out; names trimmed; any kind but "desktop" is "phone".
Json ownerRosterJson(const std::vector<OwnerRosterEntry>& entries);
// The "devices" of a pulled roster record; anything but a list gives none.
std::vector<OwnerRosterEntry> ownerRosterEntries(const Json& devices);
// One roster record for one device.
Json ownersSyncPlain(const Json& rosterEntry);

// The device id after the last "-" of a minted id ("book-ab3x9-d0123456789abcdef"), or none.
std::optional<std::string> recordedOwnerDevice(std::string_view localId);

}  // namespace voma
