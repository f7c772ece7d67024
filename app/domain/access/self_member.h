#pragma once
// Which member of a book this device is, by one rule for members in memory and
// members read from a stored configuration alike.
#include <string>
#include <vector>

#include "domain/records/person.h"

namespace voma {

struct SelfKeys {
  std::string deviceId;
  std::string actorId;        // the member this device chose to act as in the book; empty for none
  bool ownLocalBook = false;  // a local book made on this device, not joined from another
};

struct SelfMatch {
  const Person* member = nullptr;  // into the list searched; null when no member is this device
  // Without a member: this device still owns its own local book before it lists anyone;
  // anywhere else it has no rights.
  bool unlistedOwner = false;

  bool isOwner() const { return member ? member->role == MemberRole::owner : unlistedOwner; }
};

// The actor member first, then the member with this device's id, then one this
// device is bound to; in this device's own local book, its first member.
SelfMatch matchSelf(const std::vector<Person>& members, const SelfKeys& keys);

}  // namespace voma
