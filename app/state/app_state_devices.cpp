// Owner devices, the cloud identity and the keys of other devices: the state's
// forwarding to its subsystems in state/devices/.
#include "state/app_state.h"
#include "state/devices/book_peers.h"
#include "state/devices/cloud_identity.h"
#include "state/devices/owner_device_desk.h"

namespace voma {

std::optional<OwnerDevice> AppState::addOwnerDevice(const std::string& bookId, const std::string& cardText,
                                                    std::int64_t inviteExpiresAt, const std::string& name) {
  return ownerDeviceDesk_->addOwnerDevice(bookId, cardText, inviteExpiresAt, name);
}

QCoro::Task<CloudWord> AppState::addExtraDevice(ExtraDevice request) {
  return ownerDeviceDesk_->addExtraDevice(std::move(request));
}

QCoro::Task<CloudWord> AppState::revokeOwnerDevice(std::string recordId) {
  return ownerDeviceDesk_->revokeOwnerDevice(std::move(recordId));
}

QCoro::Task<CloudWord> AppState::removeMemberDevice(std::string deviceId, std::string memberId, std::string code) {
  return ownerDeviceDesk_->removeMemberDevice(std::move(deviceId), std::move(memberId), std::move(code));
}

std::optional<OwnerDevice> AppState::ownerDeviceOf(const std::string& bookId, const std::string& cloudId) const {
  return ownerDeviceDesk_->ownerDeviceOf(bookId, cloudId);
}

QCoro::Task<> AppState::bindCloudIdentity_() { return cloudIdentity_->bind(); }

}  // namespace voma
