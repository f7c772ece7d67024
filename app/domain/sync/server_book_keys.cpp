/*
 * Talks to a book's server about device keys. The two reading calls fetch the device list and the
 * grants, and turn a refused or unreadable reply into an empty or default result. The two calls
 * that hand out keys first gather the (id, key) pairs held for the book, then leave the work to
 * helpers that update the caller's state and keys. The free functions at the end build such pairs
 * from device cards.
 */
#include "domain/sync/server_book_keys.h"

#include "domain/sync/bucket_key_repair.h"
#include "domain/sync/doc_buckets.h"
#include "domain/sync/granted_keys.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {

// An admin's device gets a second entry: id d1 with key K and book_cap "admin" yields both d1 and
// d1|admin, each mapped to K. Code walking the map meets both forms.
QCoro::Task<std::map<std::string, std::string>> ServerBookKeys::bookDevices(CloudSyncClient& client,
                                                                            SyncBookPlace place, SyncDevice device) {
  std::map<std::string, std::string> devices;
  try {
    std::string tail = "/devices";
    const SyncReply reply = co_await sendBookRequest(client, std::move(place), std::move(device), kSyncGet, std::move(tail));
    if (reply.status != 200) co_return devices;
    const Json body = syncReplyJson(reply);
    if (!body.is_object() || !body.value("devices", Json()).is_array()) co_return devices;
    for (const Json& row : body["devices"]) {
      if (!row.is_object()) continue;
      const std::string id = syncTextOf(row.value("device_id", Json()));
      const std::string key = syncTextOf(row.value("enc_pubkey", Json()));
      if (id.empty() || key.empty()) continue;
      devices[id] = key;
      if (syncTextOf(row.value("book_cap", Json())) == "admin") devices[id + "|admin"] = key;
    }
  } catch (const std::exception&) {
    // Rows read before the failure are dropped too, so a caller never takes part of a list for the
    // whole.
    devices.clear();
  }
  co_return devices;
}

QCoro::Task<GrantMerge> ServerBookKeys::mergeGrantedDeks(CloudSyncClient& client, SyncBookPlace place,
                                                         SyncDevice device, bool dropUngrantedAccounts, Json& state,
                                                         BucketKeys& keys, SelfWraps& wraps) {
  Json body;
  try {
    std::string tail = "/grants";
    const SyncReply reply = co_await sendBookRequest(client, std::move(place), device, kSyncGet, std::move(tail));
    if (reply.status != 200) co_return GrantMerge{};
    body = syncReplyJson(reply);
  } catch (const std::exception&) {
    co_return GrantMerge{};
  }
  if (!body.is_object()) co_return GrantMerge{};
  // Stands outside the try: a failure while merging reaches the caller instead of passing for an
  // empty merge.
  co_return mergeGrantsReply(body, device, dropUngrantedAccounts, state, keys, wraps);
}

QCoro::Task<std::optional<std::string>> ServerBookKeys::placeDocBuckets(CloudSyncClient& client, SyncBookPlace place,
                                                                        SyncDevice device, DocBucketPlan plan,
                                                                        Json& state, BucketKeys& keys) {
  // Must come before the call below, which moves place and device away.
  KnownDeviceKeys known = knownFor(place.bookId, device);
  co_return co_await placeDocumentBuckets(client, *this, std::move(place), std::move(device), std::move(plan),
                                          std::move(known), state, keys);
}

QCoro::Task<KeyRepair> ServerBookKeys::repairBucketKeys(CloudSyncClient& client, SyncBookPlace place,
                                                        SyncDevice device, Json& state, BucketKeys& keys) {
  const KnownDeviceKeys known = knownFor(place.bookId, device);
  std::exception_ptr failure;
  try {
    co_return co_await repairBookKeys(client, std::move(place), std::move(device), known, state, keys);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return KeyRepair{syncFailureWord(failure), true};
}

KnownDeviceKeys ServerBookKeys::knownFor(const std::string& bookId, const SyncDevice& device) const {
  KnownDeviceKeys known = knownDevices_ ? knownDevices_(bookId) : KnownDeviceKeys{};
  // This device's own pair is added even when no callback is set. The set compares whole pairs, so
  // the same id with another key is a second entry, not a replacement.
  known.emplace(device.id, device.encPub);
  return known;
}

KnownDeviceKeys knownDeviceKeysOf(const std::vector<DeviceCard>& cards) {
  KnownDeviceKeys known;
  for (const DeviceCard& card : cards) known.emplace(card.deviceId, card.encPublicKey);
  return known;
}

KnownDeviceKeys knownDeviceKeysOfMembers(const std::vector<Person>& members) {
  KnownDeviceKeys known;
  for (const Person& member : members) {
    for (const MemberDevice& device : member.boundDevices()) {
      const std::optional<DeviceCard> card = parseDeviceCard(device.code);
      // A card naming d2 stored under device d1 is skipped; with no stored id, the card's own id
      // is taken.
      if (card && (device.id.empty() || card->deviceId == device.id)) known.emplace(card->deviceId, card->encPublicKey);
    }
  }
  return known;
}

}  // namespace voma
