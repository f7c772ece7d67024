#pragma once
// Joining a cloud book from an invite package this device found on a saved
// cloud: the book enters the catalog (or its entry is pointed at the claim's
// server), this device's member becomes the only member known until the first
// pull, the claimed groups and keys are installed, and the book opens and runs
// its first sync. Everything else (the owner's name for the book, its currency,
// members, accounts and entries) arrives with that pull.
#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/book.h"
#include "domain/records/person.h"
#include "domain/sync/invite_packages.h"

namespace voma {

class AppProfile;
class BookMembers;
class BookOpening;
class JoinHost;
class OpeningHost;
class StateCore;

// The catalog entry of a book joined before its header arrived.
Book joinedBookStub(const ClaimedBook& claim);
// Whether a claim may take the book this device holds under its id: only a cloud
// book already on the claim's server under the same pin. Anything else would hand
// a local book, or a book on another server, to whoever left the package.
bool claimMayTake(const Book* held, const ClaimedBook& claim);
// This device's member in the joined book, as the claim makes it.
Person joinedSelfMember(const ClaimedBook& claim, const std::string& deviceId, const std::string& deviceCode,
                        const std::string& givenName);

class BookJoin {
 public:
  BookJoin(StateCore& core, OpeningHost& openingHost, JoinHost& host, BookOpening& opening, BookMembers& members,
           AppProfile& profile)
      : core_(core), openingHost_(openingHost), host_(host), opening_(opening), members_(members), profile_(profile) {}
  ~BookJoin() { lifetime_.end(); }

  // True once the book is joined and its first pull has finished. False leaves
  // what was done so far (the book stays in the catalog as a joined cloud book);
  // calling again with the same claim runs the same steps again. A book with
  // changes still waiting to be sent, or one the claim may not take, is left untouched.
  QCoro::Task<bool> acceptInvite(ClaimedBook claim);
  // A join that did not finish, tried again: a book that was joined and still
  // waits for its first pull only syncs again; anything else is accepted again.
  // True once the first pull is over.
  QCoro::Task<bool> retryJoin(ClaimedBook claim);
  // The invite packages a saved cloud holds for this device, one per book, each
  // naming that cloud's pin and no book it may not take; empty when none can be read.
  QCoro::Task<std::vector<ClaimedBook>> pendingInvites(std::string serverUrl, std::string pin);

 private:
  QCoro::Task<bool> join(ClaimedBook claim);
  void installBook(const ClaimedBook& claim);
  void installMember(const ClaimedBook& claim);
  void openJoined(const std::string& bookId);

  StateCore& core_;
  OpeningHost& openingHost_;
  JoinHost& host_;
  BookOpening& opening_;
  BookMembers& members_;
  AppProfile& profile_;
  Lifetime lifetime_;
};

}  // namespace voma
