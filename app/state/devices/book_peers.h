#pragma once
// A cloud book's devices kept in step with its server, from the side of the
// devices that manage it: revoked owner devices taken off the server, invitation
// states settled and devices the server no longer knows dropped, the other
// administrator devices handed the owner's access, and the owner roster that
// tells every owner device of the others. Keys only ever go to devices whose
// listed keys match a card held for the book, and never to a revoked device.
#include <QCoro/QCoroTask>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/common/lifetime.h"
#include "domain/sync/server_book_keys.h"
#include "state/sync/round_membership.h"

namespace voma {

class BookCatalog;
class BookMembers;
class DeviceHost;
class OwnerDeviceDesk;
class StateCore;
struct Book;

class BookPeers : public RoundMembership {
 public:
  BookPeers(StateCore& core, DeviceHost& host, BookMembers& members, BookCatalog& catalog, OwnerDeviceDesk& desk)
      : core_(core), host_(host), members_(members), catalog_(catalog), desk_(desk) {}
  ~BookPeers() override { lifetime_.end(); }

  // This device first, then the owner's other kept devices; empty while this
  // device has no cloud identity.
  std::vector<Json> ownerRoster(const std::string& bookId) const;
  QCoro::Task<> dropRevokedPeers(std::string bookId);
  QCoro::Task<> refreshOwnerPeers(std::string bookId);
  // The owner's access for administrator devices no member's device covers.
  QCoro::Task<std::optional<std::string>> refreshAdminPeerKeys(std::string bookId);
  // Every member device's access as the book's rights give it now, then the
  // owner's access for the other administrator devices.
  QCoro::Task<std::optional<std::string>> refreshMemberKeys(std::string bookId) override;
  // The cards held for the book, without the owner's revoked devices.
  KnownDeviceKeys knownDevices(const std::string& bookId) const;
  // The owner's revoked devices of the book that were not added again since.
  std::set<std::string> revokedCloudIds(const std::string& bookId) const;

  // RoundMembership
  QCoro::Task<void> beforeRound(std::string bookId) override { co_await dropRevokedPeers(std::move(bookId)); }
  QCoro::Task<void> afterPull(std::string bookId) override { co_await refreshOwnerPeers(std::move(bookId)); }
  QCoro::Task<std::optional<std::string>> afterPush(std::string bookId) override {
    co_return co_await refreshAdminPeerKeys(std::move(bookId));
  }
  void bookGone(const std::string& bookId) override;

 private:
  bool cloudBook_(const std::string& bookId) const;

  StateCore& core_;
  DeviceHost& host_;
  BookMembers& members_;
  BookCatalog& catalog_;
  OwnerDeviceDesk& desk_;
  Lifetime lifetime_;
};

}  // namespace voma
