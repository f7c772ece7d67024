#pragma once
// A cloud book "b1" this device owns, with two accounts, a group that may record
// on one of them, a group that only looks, and a managers' group; its sync client
// is a stand-in that remembers every enrolment and answers with a chosen word.
#include "domain/pairing/device_code.h"
#include "state/members/member_invites.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {

inline const std::string kSelfDevice = "d0123456789abcdef";

inline DeviceCard cardOf(const std::string& deviceId, const std::string& kind = "human") {
  // A valid 32-byte key in base64; the stand-in client never uses it.
  const std::string key = std::string(43, 'A') + "=";
  return DeviceCard{deviceId, kind, key, key};
}

class RecordingEnrolCloud : public OfflineCloudSync {
 public:
  QCoro::Task<CloudWord> enrollMember(Book book, Enrolment enrolment) override {
    books.push_back(book);
    if (!answer && enrolment.onInvited && expiresAtMs) enrolment.onInvited(*expiresAtMs);
    enrolments.push_back(std::move(enrolment));
    co_return answer;
  }

  CloudWord answer;
  std::optional<std::int64_t> expiresAtMs = 1'900'000'000'123;
  std::vector<Book> books;
  std::vector<Enrolment> enrolments;
};

class InviteFixture : public StateFixture {
 protected:
  AppState& withOwnedBook() {
    if (state) runToEnd(state->flushPendingWrites().settled());
    state.reset();
    AppStateEnv e = env();
    e.cloud = cloud;
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    AppState& s = *state;
    s.device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kSelfDevice};
    Book b1;
    b1.id = "b1";
    b1.name = "Club";
    b1.mode = BookMode::private_;
    b1.serverUrl = "https://sync.example";
    b1.tlsPin = std::string(64, 'a');
    s.books = {b1};
    s.currentBookId = "b1";
    access().loaded() = {"b1"};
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
    access().groups() = {staff, viewers, managers, elsewhere};
    Person me;
    me.id = kSelfDevice;
    me.name = "Kim";
    me.role = MemberRole::owner;
    me.devices = std::vector<MemberDevice>{MemberDevice{kSelfDevice, "", 0}};
    access().members()["b1"] = {me};
    access().bookActor()["b1"] = kSelfDevice;
    return s;
  }

  MemberInvites& invites() { return state->memberInvites(); }

  InviteOutcome invite(const DeviceCard& card, std::vector<std::string> groups = {"g-staff"},
                       std::vector<std::string> accounts = {"acc-1"}) {
    InviteRequest request;
    request.card = card;
    request.groupIds = std::move(groups);
    request.accountIds = std::move(accounts);
    std::optional<InviteOutcome> outcome;
    runToEnd([&]() -> QCoro::Task<> { outcome = co_await state->inviteDevice(request); }());
    return *outcome;
  }

  std::shared_ptr<RecordingEnrolCloud> cloud = std::make_shared<RecordingEnrolCloud>();
};

}  // namespace voma::tests
