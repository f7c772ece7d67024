#pragma once
// A state whose one book "b1" names a sync server, with the sync client replaced
// by the device fake answering for this device's card.
#include <memory>
#include <string>

#include "state/devices/tests/device_cloud_fake.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {

class DeviceCloudFixture : public LedgerFixture {
 protected:
  AppState& startOnCloudBook(const std::string& selfId) {
    LedgerFixture::SetUp();
    fake = std::make_shared<DeviceCloudFake>();
    fake->card = testCard(selfId);
    cloud = fake;
    AppState& s = withBook(BookMode::private_);
    s.books[0].serverUrl = "https://sync.example";
    s.books[0].tlsPin = "pin";
    return s;
  }

  std::shared_ptr<DeviceCloudFake> fake;
};

}  // namespace voma::tests
