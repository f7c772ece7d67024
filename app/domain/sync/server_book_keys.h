#pragma once
// The book-keys calls of a sync round made against the book's server: its device
// list, this device's granted bucket keys and the answers to other devices' key
// requests. A key is only ever wrapped to a device whose card this device holds
// for the book: the server lists devices, but it is not trusted to name them.
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "domain/records/person.h"
#include "domain/sync/sync_book_keys.h"

namespace voma {

// (device id, X25519 public key in Base64) of the device cards held for a book.
using KnownDeviceKeys = std::set<std::pair<std::string, std::string>>;
using KnownDevicesOf = std::function<KnownDeviceKeys(const std::string& bookId)>;

inline constexpr int kKeyRepairPageSize = 128;
inline constexpr int kKeyRepairMaxPages = 8;

class ServerBookKeys : public SyncBookKeys {
 public:
  // The cards of the book's members' bound devices; without it only this
  // device's own requests are answered.
  void setKnownDevices(KnownDevicesOf knownDevices) { knownDevices_ = std::move(knownDevices); }

  QCoro::Task<std::map<std::string, std::string>> bookDevices(CloudSyncClient& client, SyncBookPlace place,
                                                              SyncDevice device) override;
  QCoro::Task<GrantMerge> mergeGrantedDeks(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                           bool dropUngrantedAccounts, Json& state, BucketKeys& keys,
                                           SelfWraps& wraps) override;
  // Only devices whose listed key is that of a held card get a document's key.
  QCoro::Task<std::optional<std::string>> placeDocBuckets(CloudSyncClient& client, SyncBookPlace place,
                                                          SyncDevice device, DocBucketPlan plan, Json& state,
                                                          BucketKeys& keys) override;
  QCoro::Task<KeyRepair> repairBucketKeys(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                          Json& state, BucketKeys& keys) override;

 private:
  KnownDeviceKeys knownFor(const std::string& bookId, const SyncDevice& device) const;

  KnownDevicesOf knownDevices_;
};

// The (device id, key) pairs of the given cards.
KnownDeviceKeys knownDeviceKeysOf(const std::vector<DeviceCard>& cards);
// Those of the members' bound devices whose stored code is a full device card of
// that device; a short code alone names no key.
KnownDeviceKeys knownDeviceKeysOfMembers(const std::vector<Person>& members);

}  // namespace voma
