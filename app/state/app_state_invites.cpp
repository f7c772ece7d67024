// AppState's forwarding to the invitation and joining subsystems.
#include "state/app_state.h"
#include "state/members/book_join.h"
#include "state/members/member_invites.h"

namespace voma {

MemberInvites& AppState::memberInvites() {
  if (!memberInvites_) memberInvites_ = std::make_shared<MemberInvites>(static_cast<StateCore&>(*this), static_cast<DeviceHost&>(*this), *members_);
  return *memberInvites_;
}

QCoro::Task<InviteOutcome> AppState::inviteDevice(InviteRequest request) {
  return memberInvites().inviteDevice(std::move(request));
}

std::optional<Person> AppState::addDeviceMember(const std::string& alias, const std::string& cardText, DeviceKind kind,
                                                const std::string& note, const std::vector<std::string>& groupIds) {
  return memberInvites().addDeviceMember(alias, cardText, kind, note, groupIds);
}

BookJoin& AppState::bookJoin() {
  if (!bookJoin_) bookJoin_ = std::make_shared<BookJoin>(static_cast<StateCore&>(*this), static_cast<OpeningHost&>(*this),
                                                      static_cast<JoinHost&>(*this), *opening_, *members_, *profile_);
  return *bookJoin_;
}

QCoro::Task<bool> AppState::acceptInvite(ClaimedBook claim) { return bookJoin().acceptInvite(std::move(claim)); }

QCoro::Task<std::vector<ClaimedBook>> AppState::pendingInvites(std::string serverUrl, std::string pin) {
  return bookJoin().pendingInvites(std::move(serverUrl), std::move(pin));
}

}  // namespace voma
