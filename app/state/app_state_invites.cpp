// The invitation and joining subsystems, made when first asked for.
#include "state/app_state.h"
#include "state/state_hosts.h"
#include "state/members/book_join.h"
#include "state/members/member_invites.h"

namespace voma {

// Built on the first call and kept, so later calls return the same object; hosts_ and members_
// must be set by then, as they are dereferenced.
MemberInvites& AppState::memberInvites() {
  if (!memberInvites_) {
    memberInvites_ = std::make_shared<MemberInvites>(*hosts_, *hosts_,
                                                     *members_);
  }
  return *memberInvites_;
}

BookJoin& AppState::bookJoin() {
  // opening_ and profile_ must also be set before the first call.
  if (!bookJoin_) bookJoin_ = std::make_shared<BookJoin>(*hosts_, *hosts_,
                                                      *hosts_, *opening_, *members_, *profile_);
  return *bookJoin_;
}

}  // namespace voma
