// Inviting a new member in one step: the server learns of the device only when
// the member can be added, and a member that could not be added after all is
// taken off the server again, so no device holds an enrolment nobody sees.
#include <algorithm>

#include "domain/pairing/member_device.h"
#include "state/devices/device_host.h"
#include "state/state_core.h"
#include "state/members/book_members.h"
#include "state/members/member_invites.h"

namespace voma {

std::optional<std::string> MemberInvites::addIssue(const NewMemberInvite& request) {
  const std::string bookId = core_.rows().currentBookId;
  if (!members_.managesBook(bookId)) return std::string("forbidden");
  if (request.card.deviceId == core_.thisDevice().deviceId) return std::string("invalid");
  const std::vector<Person> people = members_.membersOf(bookId);
  if (std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.hasCard(request.card); })) {
    return std::string("invalid");
  }
  const std::string memberId = memberIdFor(bookId, request.card);
  if (members_.aliasIssue(request.alias, memberId)) return std::string("alias");
  for (auto it = people.rbegin(); it != people.rend(); ++it) {
    if (it->id != memberId || it->role == MemberRole::owner) continue;
    if (attachMemberDevice(request.card, it->deviceCode, it->devices, memberId).error) return std::string("invalid");
    break;
  }
  return std::nullopt;
}

QCoro::Task<std::variant<Person, std::string>> MemberInvites::inviteMember(NewMemberInvite request) {
  const LifeWatch alive = lifetime_.watch();
  if (std::optional<std::string> issue = addIssue(request)) co_return std::move(*issue);
  const std::string bookId = core_.rows().currentBookId;
  BookMembers& members = members_;
  InviteRequest invite;
  invite.card = request.card;
  invite.groupIds = request.groupIds;
  invite.bookCap = members.bookCapForGroups(request.groupIds, bookId);
  invite.accountCap = members.accountCapForGroups(request.groupIds, bookId);
  invite.accountIds = members.accountsForGroups(request.groupIds, bookId);
  const InviteOutcome sent = co_await inviteDevice(std::move(invite));
  alive.check();
  if (!sent.ticket) co_return sent.error.value_or("invalid");
  if (core_.rows().currentBookId == bookId) {
    const DeviceKind kind = request.card.kind == "plugin" ? DeviceKind::plugin : DeviceKind::human;
    if (std::optional<Person> added =
            addDeviceMember(request.alias, request.card.payload(), kind, request.note, request.groupIds)) {
      co_return std::move(*added);
    }
  }
  // Another book was opened, or the members changed while the server enrolled.
  if (const Book* book = core_.bookById(bookId)) {
    const std::shared_ptr<CloudSync> cloud = host_.sharedCloud();
    co_await cloud->removeDevice(*book, request.card.deviceId);
    alive.check();
  }
  co_return std::string("not_added");
}

}  // namespace voma
