#pragma once
// This device's cloud identity in the state: until it is bound, this device's
// own member carries the placeholder id "p-me". Binding (at start-up and each
// time the app lock opens) takes the sync client's device card and moves every
// trace of the old id onto the device id: members, entries, routes and
// documents of the books in memory. While the app lock holds the identity,
// nothing changes.
#include <QCoro/QCoroTask>
#include <string>

#include "domain/common/lifetime.h"

namespace voma {

class BookMembers;
class DeviceHost;
class StateCore;

class CloudIdentity {
 public:
  CloudIdentity(StateCore& core, DeviceHost& host, BookMembers& members)
      : core_(core), host_(host), members_(members) {}
  ~CloudIdentity() { lifetime_.end(); }

  QCoro::Task<> bind();
  // Moves references to a member id onto another in the books in memory;
  // change records, members, owner devices and shortcuts keep theirs.
  void swapMemberId(const std::string& oldId, const std::string& newId);

 private:
  StateCore& core_;
  DeviceHost& host_;
  BookMembers& members_;
  Lifetime lifetime_;
};

}  // namespace voma
