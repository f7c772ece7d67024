/*
 * Copies what server replies say about keys and grants into the book's sync state, which the note
 * functions change in place, and reads JSON values leniently for that purpose. A reply that lacks
 * a field, or has it in the wrong type, leaves the matching part of the state as it was.
 */
#include "domain/sync/sync_key_notes.h"

#include <cmath>

namespace voma {

void noteAccountVersions(Json& state, const Json& reply) {
  if (!reply.is_object()) return;
  const auto versions = reply.find("account_policy_versions");
  if (versions == reply.end() || !versions->is_object()) return;
  state["accountPolicyVersions"] = *versions;
  state["accountKeyProtocol"] = 2;
}

void noteGrantEpoch(Json& state, const Json& reply, bool wrote) {
  if (!reply.is_object()) return;
  noteAccountVersions(state, reply);
  const auto epochValue = reply.find("acl_epoch");
  if (epochValue == reply.end() || !epochValue->is_number()) return;
  const long long epoch = syncWholeOf(*epochValue, 0);
  const auto stored = state.find("grantEpoch");
  const std::optional<long long> previous =
      stored != state.end() && stored->is_number() ? std::optional(syncWholeOf(*stored, 0)) : std::nullopt;
  if (previous != epoch) {
    // With epoch 4 stored, this device's own write answered by 5 keeps "access". An answer of 6
    // means someone else changed the list too, so it is dropped, as it is when no epoch was
    // stored.
    const bool ownStep = wrote && previous && epoch == *previous + 1;
    if (!ownStep) state.erase("access");
  }
  state["grantEpoch"] = epoch;
}

bool syncKeepsKeys(const Json& state) {
  const bool joined = state.value("joined", Json(false)) == Json(true);
  const bool keeper = state.value("keeper", Json(false)) == Json(true);
  return !joined || keeper;
}

std::optional<std::map<std::string, std::string>> accountCapsFromReply(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto grants = reply.find("account_grants");
  if (grants == reply.end() || !grants->is_array()) return std::nullopt;
  std::map<std::string, std::string> caps;
  for (const Json& row : *grants) {
    if (!row.is_object() || !row.value("bucket_id", Json()).is_string()) continue;
    const std::string cap = syncTextOf(row.value("cap", Json()));
    // Rows with any other cap are left out, and a later row for the same bucket replaces an
    // earlier one.
    if (cap == "read" || cap == "write") caps[row["bucket_id"].get<std::string>()] = cap;
  }
  return caps;
}

std::string syncTextOf(const Json& value) {
  if (value.is_null()) return {};
  return value.is_string() ? value.get<std::string>() : value.dump();
}

long long syncWholeOf(const Json& value, long long fallback) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The bound lies below the largest 64-bit value, about 9.22e18, because converting a double
    // out of range is undefined. Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (std::isfinite(number) && std::fabs(number) < 9e18) return static_cast<long long>(std::trunc(number));
  }
  return fallback;
}

}  // namespace voma
