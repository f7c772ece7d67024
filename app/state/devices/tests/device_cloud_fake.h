#pragma once
// A sync client that answers the device calls from fields a test sets, and
// records what it was asked to take off the server.
#include "domain/common/base64.h"
#include "domain/sync/sync_locked.h"
#include "state/cloud_sync.h"

namespace voma::tests {

inline DeviceCard testCard(const std::string& id) {
  return {id, "human", base64Encode(std::string(32, 'k')), base64Encode(std::string(32, 'e'))};
}

class DeviceCloudFake : public OfflineCloudSync {
 public:
  std::optional<DeviceCard> card;
  bool locked = false;
  std::optional<std::vector<std::string>> ids;
  std::optional<BookDeviceList> list;
  CloudWord removeWord;
  std::vector<std::string> removed;
  int identityCalls = 0;

  QCoro::Task<std::optional<DeviceCard>> identity() override {
    ++identityCalls;
    if (locked) throw SyncLocked();
    std::optional<DeviceCard> copy = card;  // a member named in co_return is moved from by g++ 12
    co_return copy;
  }
  QCoro::Task<std::optional<std::vector<std::string>>> deviceIds(Book) override {
    std::optional<std::vector<std::string>> copy = ids;
    co_return copy;
  }
  QCoro::Task<std::optional<BookDeviceList>> deviceList(Book) override {
    std::optional<BookDeviceList> copy = list;
    co_return copy;
  }
  QCoro::Task<CloudWord> removeDevice(Book, std::string deviceId) override {
    if (!removeWord) removed.push_back(deviceId);
    CloudWord copy = removeWord;
    co_return copy;
  }
};

}  // namespace voma::tests
