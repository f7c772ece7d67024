#pragma once
// What the key operations of a book note in its sync state from the server's
// replies (the access-list epoch, the members' account-policy versions, the
// account caps), and whether this device may make the book's keys.
#include <map>
#include <optional>
#include <string>

#include "domain/common/json.h"

namespace voma {

// When the reply's "account_policy_versions" is an object it replaces the stored
// versions, and the server counts as managing account keys itself.
void noteAccountVersions(Json& state, const Json& reply);

// Notes the versions, then the reply's "acl_epoch". A new epoch drops the stored
// member fingerprints ("access") so every member device is registered again,
// unless this device wrote the change itself and the epoch moved by exactly one.
void noteGrantEpoch(Json& state, const Json& reply, bool wrote = false);

// A device keeps the book's keys unless it joined the book without being made its keeper.
bool syncKeepsKeys(const Json& state);

// The reply's "account_grants" as bucket id -> "read" or "write"; none when it is no list.
std::optional<std::map<std::string, std::string>> accountCapsFromReply(const Json& reply);

// A JSON value as text: a text as it is, anything else in its JSON form.
std::string syncTextOf(const Json& value);

// A number taken as a whole number; the fallback for anything else.
long long syncWholeOf(const Json& value, long long fallback);

}  // namespace voma
