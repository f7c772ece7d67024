#pragma once
// The owned cloud book of owned_cloud_book.h, with a sync client that is a
// stand-in remembering every enrolment and answering with a chosen word.
#include "domain/pairing/device_code.h"
#include "state/members/member_invites.h"
#include "state/tests/owned_cloud_book.h"

namespace voma::tests {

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
    return putOwnedCloudBook(*state, access());
  }

  MemberInvites& invites() { return state->memberInvites(); }

  InviteOutcome invite(const DeviceCard& card, std::vector<std::string> groups = {"g-staff"},
                       std::vector<std::string> accounts = {"acc-1"}) {
    InviteRequest request;
    request.card = card;
    request.groupIds = std::move(groups);
    request.accountIds = std::move(accounts);
    std::optional<InviteOutcome> outcome;
    runToEnd([&]() -> QCoro::Task<> { outcome = co_await state->memberInvites().inviteDevice(request); }());
    return *outcome;
  }

  std::shared_ptr<RecordingEnrolCloud> cloud = std::make_shared<RecordingEnrolCloud>();
};

}  // namespace voma::tests
