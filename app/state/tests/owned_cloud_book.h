#pragma once
// A cloud book "b1" ("Club") this device owns: two accounts, a group that may
// record on the first one, a group that only looks at it, a managers' group, and
// a group that belongs to another book; this device is its only member.
#include <string>

#include "state/tests/state_fixture.h"

namespace voma::tests {

inline const std::string kSelfDevice = "d0123456789abcdef";

inline AppState& putOwnedCloudBook(AppState& s, AppStateTestAccess access) {
  s.device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kSelfDevice};
  Book b1;
  b1.id = "b1";
  b1.name = "Club";
  b1.mode = BookMode::private_;
  b1.serverUrl = "https://sync.example";
  b1.tlsPin = std::string(64, 'a');
  s.books = {b1};
  s.currentBookId = "b1";
  access.loaded() = {"b1"};
  for (const std::string id : {"acc-1", "acc-2"}) {
    Account a;
    a.id = id;
    a.bookId = "b1";
    a.name = id;
    s.accounts.push_back(a);
  }
  PermissionGroup staff;
  staff.id = "g-staff";
  staff.bookId = "b1";
  staff.name = "Staff";
  staff.accountIds = {"acc-1"};
  staff.addExpense = true;
  PermissionGroup viewers;
  viewers.id = "g-view";
  viewers.bookId = "b1";
  viewers.name = "Viewers";
  viewers.accountIds = {"acc-1"};
  PermissionGroup managers = staff;
  managers.id = "g-manage";
  managers.name = "Managers";
  managers.manageLedger = true;
  PermissionGroup elsewhere = staff;
  elsewhere.id = "g-other-book";
  elsewhere.bookId = "b2";
  access.groups() = {staff, viewers, managers, elsewhere};
  Person me;
  me.id = kSelfDevice;
  me.name = "Kim";
  me.role = MemberRole::owner;
  me.devices = std::vector<MemberDevice>{MemberDevice{kSelfDevice, "", 0}};
  access.members()["b1"] = {me};
  access.bookActor()["b1"] = kSelfDevice;
  return s;
}

}  // namespace voma::tests
