/*
 * Records the server's owner device in the book's sync state, compares bucket lists, and passes
 * member registration on to registerMemberAccess with this object as the key operations. The state
 * is changed in memory only.
 */
#include "domain/sync/sync_book_keys.h"

#include <algorithm>

#include "domain/sync/member_access.h"

namespace voma {

QCoro::Task<std::optional<std::string>> SyncBookKeys::registerMember(CloudSyncClient& client, SyncBookPlace place,
                                                                     SyncDevice device, MemberAccess access,
                                                                     Json& state, BucketKeys& keys) {
  co_return co_await registerMemberAccess(client, *this, std::move(place), std::move(device), std::move(access), state,
                                          keys);
}

bool syncNoteOwner(Json& state, const std::optional<std::string>& owner, const std::string& deviceId) {
  if (!owner || owner->empty()) return false;
  // Compared before the overwrite below; an owner not noted yet counts as a change.
  const bool ownerChanged = !state.contains("owner") || state["owner"] != *owner;
  state["owner"] = *owner;
  if (state.value("joined", Json(false)) != Json(true)) return ownerChanged;
  const bool keeper = *owner == deviceId;
  // A missing flag reads as false, so a joined device that is not the owner and has no flag sees
  // no keeper change.
  if (keeper == (state.value("keeper", Json(false)) == Json(true))) return ownerChanged;
  state["keeper"] = keeper;
  if (keeper) {
    // The new keeper grants every member device anew.
    state["keeperNew"] = true;
    state.erase("access");
  }
  return true;
}

bool sameSyncBuckets(const Json& stored, const std::vector<std::string>& wantedIds) {
  if (!stored.is_array() || stored.size() != wantedIds.size()) return false;
  std::vector<std::string> held;
  // An entry that is not text is compared by its JSON text, so a stored number 7 matches the id
  // "7".
  for (const Json& item : stored) held.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  return std::all_of(wantedIds.begin(), wantedIds.end(),
                     [&](const std::string& id) { return std::find(held.begin(), held.end(), id) != held.end(); });
}

}  // namespace voma
