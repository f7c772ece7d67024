#pragma once
// A book's further devices: the owner's own devices (their records, slots, and
// revoking one), and taking a device away from a member. Every device taken off
// a cloud book is first taken off its server; a refused or failed server call
// changes nothing here. Code words as the pages show them: "local", "forbidden",
// "invalid", "missing", "connect", "left" or the server's word.
#include <QCoro/QCoroTask>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/pairing/device_code.h"
#include "domain/records/book.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "state/cloud_sync.h"
#include "state/devices/extra_device.h"

namespace voma {

class BookCatalog;
class BookMembers;
class DeviceHost;
class StateCore;

class OwnerDeviceDesk {
 public:
  OwnerDeviceDesk(StateCore& core, DeviceHost& host, BookMembers& members, BookCatalog& catalog)
      : core_(core), host_(host), members_(members), catalog_(catalog) {}
  ~OwnerDeviceDesk() { lifetime_.end(); }

  // Enrols the device and binds it to the member; "local", "forbidden", "invalid",
  // "role_required", "need_sync", "duplicate", "full", "has_entries" or the
  // enrolment's word, with nothing changed.
  QCoro::Task<CloudWord> addExtraDevice(ExtraDevice request);
  // Records (or refreshes) the owner's device of a cloud book from its card;
  // none for a local or unknown book, a card that does not parse or this device's own.
  std::optional<OwnerDevice> addOwnerDevice(const std::string& bookId, const std::string& cardText,
                                            std::int64_t inviteExpiresAt, const std::string& name);
  QCoro::Task<CloudWord> revokeOwnerDevice(std::string recordId);
  // On the current book; `code` names the device when its id is not known.
  QCoro::Task<CloudWord> removeMemberDevice(std::string deviceId, std::string memberId, std::string code = {});

  std::optional<OwnerDevice> ownerDeviceOf(const std::string& bookId, const std::string& cloudId) const;
  bool isSelfMember(const std::string& memberId, const std::string& bookId) const;
  int ownerDeviceSlots(const std::string& bookId) const;
  std::vector<Person> releaseCardForOwner(const std::string& bookId, const DeviceCard& card,
                                          const std::string& ownerId) const;
  bool cardMemberHasEntries(const std::string& bookId, const std::string& ownerId, const DeviceCard& card) const;
  // The owner member's id when it is a device id, else this device's when it owns the book.
  std::optional<std::string> ownerCloudId(const Book& book) const;
  void replaceOwnerDevice(const OwnerDevice& record);
  // Takes the device from every member of the book that holds it.
  void detachCloudDevice(const std::string& deviceId, const std::string& bookId);

 private:
  bool cloudBook_(const std::string& bookId) const;
  std::optional<std::string> cloudIdByCode_(const std::vector<std::string>& ids, const std::string& code) const;
  void noteRemoval_(const std::string& bookId, const std::string& text);

  StateCore& core_;
  DeviceHost& host_;
  BookMembers& members_;
  BookCatalog& catalog_;
  Lifetime lifetime_;
};

}  // namespace voma
