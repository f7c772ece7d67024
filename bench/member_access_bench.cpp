// One sync round's member registrations on a book shared by 20 members with two
// devices each, every device granted 50 buckets (the header, its access list and
// 48 accounts): the first round registers every device with its keys wrapped to
// it; the second, with no right changed, must send no registration at all.
#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>

#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/member_access.h"
#include "domain/sync/server_book_keys.h"
#include "domain/sync/testing/loopback_sync_server.h"
#include "domain/tests/run_task.h"

namespace {
using namespace voma;
using Stopwatch = std::chrono::steady_clock;

constexpr int kMembers = 20;
constexpr int kDevicesPerMember = 2;
// The "50 buckets" in the printed result is fixed text, so a change here has to be carried over to
// it.
constexpr int kAccounts = 48;

double secondsSince(Stopwatch::time_point start) { return std::chrono::duration<double>(Stopwatch::now() - start).count(); }

// The client is taken by reference and must outlive the task. The plan is a copy because its
// entries are moved out below, which leaves the caller's list whole for the next round.
QCoro::Task<int> registerAll(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                             std::vector<MemberAccess> plan) {
  // A new key holder for every call, so nothing it gathers in the first round is carried into the
  // second; what the rounds share lives in the client, its secrets and the server.
  ServerBookKeys bookKeys;
  Json state = co_await client.secrets().bookState(place.bookId);
  BucketKeys keys;
  for (const auto& [id, key] : state["deks"].items()) keys[id] = key.get<std::string>();
  int failures = 0;
  for (MemberAccess& access : plan) {
    const std::optional<std::string> error =
        co_await registerMemberAccess(client, bookKeys, place, device, std::move(access), state, keys);
    // A returned string means refusal. It is counted and the loop goes on, so one refused device
    // does not hide the result of the others.
    if (error) {
      std::printf("registration refused: %s\n", error->c_str());
      ++failures;
    }
  }
  co_return failures;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  test::LoopbackSyncServer server;
  server.setAccountKeyProtocol(0);
  auto store = std::make_shared<MemorySecretStore>();
  {
    CloudSyncClient client(store, SyncAppLock{});
    const SyncDevice device = test::runTask(client.secrets().device());
    server.addBook("bench", test::ServerDevice{device.id, "human", device.signPub, device.encPub, "admin"});
    Json state{{"deks", Json::object()}};
    state["deks"]["header"] = bytesToBase64(BookCrypto::randomBytes(32));
    std::vector<GrantRow> grants;
    for (int i = 0; i < kAccounts; ++i) {
      const std::string id = "acc-" + std::to_string(i);
      state["deks"][id] = bytesToBase64(BookCrypto::randomBytes(32));
      grants.push_back({"write", id});
    }
    // registerAll reads the bucket keys back from the client's secrets under this same book id, so
    // they have to be saved before the first round.
    test::runTask(client.secrets().saveBook("bench", state));
    std::vector<MemberAccess> plan;
    for (int m = 0; m < kMembers; ++m) {
      for (int d = 0; d < kDevicesPerMember; ++d) {
        MemberAccess access;
        access.accountCap = "write";
        access.accountGrants = grants;
        access.bookCap = "write";
        // Every entry gets its own minted device, while the two entries of one m share a memberId:
        // 20 x 2 = 40 entries. Minting happens once, outside the round loop, so that the second
        // round presents the same devices.
        access.card = mintSyncDevice().card();
        access.memberId = "m-" + std::to_string(m);
        plan.push_back(std::move(access));
      }
    }
    const SyncBookPlace place{"bench", server.address(), server.pin()};
    client.setShareClient(true);
    for (const char* round : {"first", "unchanged second"}) {
      // The server's count runs on across rounds, so each round reports the difference from its
      // own start.
      const int before = server.registrations("bench");
      const auto start = Stopwatch::now();
      const int failures = test::runTask(registerAll(client, place, device, plan));
      const double seconds = secondsSince(start);
      std::printf("%s round: %d member devices x 50 buckets: %.3f s, %d registrations sent, %d refused%s\n", round,
                  kMembers * kDevicesPerMember, seconds, server.registrations("bench") - before, failures,
                  std::string(round) == "first" ? "" : " (target: 0 sent)");
    }
    client.setShareClient(false);
  }
  // The client's scope has ended and no event loop runs here, so objects waiting on deleteLater
  // are freed by hand while the application and the server still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
