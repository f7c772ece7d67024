#pragma once
// What the add-device pages hand over.
#include <optional>
#include <string>
#include <vector>

namespace voma {

// A further device for a member, or with `asOwner` one of the owner's own devices.
struct ExtraDevice {
  std::string memberId;
  std::string cardText;
  bool asOwner = false;
  std::optional<std::string> bookId;  // none: the current book
  std::string ownerName;              // the name typed for an owner's device
  std::optional<std::vector<std::string>> permGroupIds;  // none: the member's own
};

}  // namespace voma
