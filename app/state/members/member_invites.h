#pragma once
// Inviting a device into a cloud book this device manages: the device's card and
// the chosen groups become an enrolment plan (capabilities, accounts, groups, role,
// member id, auth code), the sync client registers the device and leaves a sealed
// invite package for it, and the page gets a join ticket. After a successful
// invitation the page adds the device to the member list. The planning and
// sending steps also serve an owner's own further devices.
//
// Code words of `inviteDevice`: "local", "forbidden", "invalid", "role_required",
// "need_sync", "missing_server", "missing", a word of the book's running switch to
// its server, or one of the sync client's enrolment. Auth codes and tickets are
// secrets of the invitation and never go into a log line.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/common/lifetime.h"
#include "domain/records/person.h"
#include "state/cloud_sync.h"
#include "state/members/enroll_plan.h"
#include "state/members/invite_types.h"

namespace voma {

class BookMembers;
class DeviceHost;
class StateCore;

// The colours new members take in turn, by the number of members before them.
inline constexpr std::int64_t kNewMemberColors[] = {0xffc9a227, 0xff4a6fa5, 0xffc45c4a,
                                                    0xff3d8b8b, 0xff8b7355, 0xff7a5c9e};

class MemberInvites {
 public:
  MemberInvites(StateCore& core, DeviceHost& host, BookMembers& members)
      : core_(core), host_(host), members_(members) {}
  ~MemberInvites() { lifetime_.end(); }

  // Always for the current book.
  QCoro::Task<InviteOutcome> inviteDevice(InviteRequest request);
  // Enrols the card's device on the server and adds it as a member; the member,
  // or a code word of `inviteDevice`, "alias" (the alias is missing or taken), or
  // "not_added" (the member could not be added after the enrolment, which was
  // then taken back from the server). Nothing is sent when the member could not
  // be added anyway.
  QCoro::Task<std::variant<Person, std::string>> inviteMember(NewMemberInvite request);
  // Adds the invited device to the current book's members, or to the member it
  // joins; none (nothing changed) when refused.
  std::optional<Person> addDeviceMember(const std::string& alias, const std::string& cardText, DeviceKind kind,
                                        const std::string& note, const std::vector<std::string>& groupIds);

  // --- planning and sending, shared with the owner's own devices --------------
  // The card's device id, unless that is already the owner's member id: then an
  // id minted once per card for the rest of the run.
  std::string memberIdFor(const std::string& bookId, const DeviceCard& card);
  PendingEnroll enrollPlan(const EnrollChoice& choice) const;
  // None once the device is enrolled and its invite posted, else a code word.
  QCoro::Task<CloudWord> sendEnrollment(PendingEnroll plan);
  std::optional<Json> enrollAclPlain(const std::string& bookId, const PendingEnroll& plan) const;
  std::vector<GrantRow> enrollmentDocs(const PendingEnroll& plan) const;
  // An owner device of the book with this cloud id that is in use: neither
  // dropped nor revoked and with no invitation open.
  bool joinedOwnerDevice(const std::string& bookId, const std::string& deviceId) const;
  // Queues the book's access lists and pushes at once, when this device pushes
  // the book's catalog.
  void pushPerm(const std::string& bookId);
  // When the server said the last invite of the device expires (ms); 0 when unknown.
  std::int64_t inviteExpiry(const std::string& bookId, const std::string& deviceId) const;

 private:
  // Why `addDeviceMember` would refuse the device, as a code word; none when it would take it.
  std::optional<std::string> addIssue(const NewMemberInvite& request);

  StateCore& core_;
  DeviceHost& host_;
  BookMembers& members_;
  Lifetime lifetime_;
  std::map<std::string, std::int64_t> inviteTimes_;     // "<book>/<device>" -> expiry, ms
  std::map<std::string, std::string> cardMemberIds_;  // "<book>/<device>" -> minted member id
};

}  // namespace voma
