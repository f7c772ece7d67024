// The invitation and joining subsystems, made when first asked for.
#include "state/app_state.h"
#include "state/members/book_join.h"
#include "state/members/member_invites.h"

namespace voma {

MemberInvites& AppState::memberInvites() {
  if (!memberInvites_) {
    memberInvites_ = std::make_shared<MemberInvites>(static_cast<StateCore&>(*this), static_cast<DeviceHost&>(*this),
                                                     *members_);
  }
  return *memberInvites_;
}

BookJoin& AppState::bookJoin() {
  if (!bookJoin_) bookJoin_ = std::make_shared<BookJoin>(static_cast<StateCore&>(*this), static_cast<OpeningHost&>(*this),
                                                      static_cast<JoinHost&>(*this), *opening_, *members_, *profile_);
  return *bookJoin_;
}

}  // namespace voma
