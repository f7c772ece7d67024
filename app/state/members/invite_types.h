#pragma once
// What the invite pages hand over and get back.
#include <optional>
#include <string>
#include <vector>

#include "domain/pairing/device_code.h"

namespace voma {

// A device to invite into the current book. Without capabilities they follow
// from the chosen groups; with a member id the device joins that member.
struct InviteRequest {
  std::optional<std::string> accountCap;
  std::vector<std::string> accountIds;
  std::optional<std::string> bookCap;
  DeviceCard card;
  std::vector<std::string> groupIds;
  std::optional<std::string> memberId;
};

// Exactly one is set: the join ticket text to show or share, or why nothing was sent.
struct InviteOutcome {
  std::optional<std::string> ticket;
  std::optional<std::string> error;
};

// A new member for the current book from its device card, as the confirm page
// hands it over: alias and note as typed, the picked groups in order.
struct NewMemberInvite {
  DeviceCard card;
  std::string alias;
  std::string note;
  std::vector<std::string> groupIds;
};

}  // namespace voma
