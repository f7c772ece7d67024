#include <gtest/gtest.h>
#include <httplib.h>

#include <QHostAddress>
#include <QTcpServer>

#include <thread>

#include "domain/sync/cloud_reach.h"
#include "domain/sync/testing/loopback_certificate.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using namespace std::chrono_literals;
using test::runSync;

// Qt before anything: the probes start as soon as they are called.
class CloudReachProbe : public ::testing::Test {
 protected:
  CloudReachProbe() { test::ensureQtApp(); }
};

std::string cloudBody(const std::string& id, std::size_t size = 0) {
  std::string body = R"({"cloud_id":")" + id + R"("})";
  if (body.size() < size) body.append(size - body.size(), ' ');
  return body;
}

TEST_F(CloudReachProbe, TheCloudIdIsReadFromABodyOfAtMost4096Bytes) {
  struct Case {
    std::string body;
    std::optional<std::string> id;
  };
  const std::string id16 = "abcdefghij_-0123";
  const Case cases[] = {
      {cloudBody(id16, kCloudIdentityMaxBytes), id16},
      {cloudBody(id16, kCloudIdentityMaxBytes + 1), std::nullopt},
      {cloudBody(std::string(128, 'x')), std::string(128, 'x')},
      {cloudBody("abcdefghij_-012"), std::nullopt},   // 15 characters
      {cloudBody("abcdefghij.-0123"), std::nullopt},  // a dot
      {R"({"cloud_id":12345678901234567890})", std::nullopt},
      {"[]", std::nullopt},
  };
  test::LoopbackSyncServer server;
  for (const Case& c : cases) {
    server.setCloudReply(200, c.body);
    EXPECT_EQ(runSync(readCloudIdentity(server.pin(), server.address())), c.id) << c.body.substr(0, 60);
  }
}

TEST_F(CloudReachProbe, AnyAnswerOverAPinnedConnectionIsReachableEvenWithoutACloudId) {
  test::LoopbackSyncServer server;
  server.setCloudReply(404, "{}");
  EXPECT_EQ(runSync(readCloudIdentity(server.pin(), server.address())), std::nullopt);
  EXPECT_EQ(runSync(probeCloudReach(server.pin(), server.address())), CloudReach::ok);
  EXPECT_EQ(runSync(probeCloudReach(server.pin(), server.address() + "/somewhere?x=1")), CloudReach::ok);
}

TEST_F(CloudReachProbe, ACertificateOtherThanThePinnedOneIsAMismatchAndGivesNoId) {
  test::LoopbackSyncServer server(test::SyncServerOptions{true});
  EXPECT_EQ(runSync(probeCloudReach(server.pin(), server.address())), CloudReach::pinMismatch);
  EXPECT_EQ(runSync(probeCloudReachForSave(server.pin(), server.address())), CloudReach::pinMismatch);
  EXPECT_EQ(runSync(readCloudIdentity(server.pin(), server.address())), std::nullopt);
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(CloudReachProbe, PlainHttpOrAPasswordInTheAddressSendsNothing) {
  test::LoopbackSyncServer server;
  const std::string port = std::to_string(server.port());
  for (const std::string& address :
       {"http://127.0.0.1:" + port, "https://user:secret@127.0.0.1:" + port, "https://user@127.0.0.1:" + port}) {
    EXPECT_EQ(runSync(probeCloudReach(server.pin(), address)), CloudReach::failed) << address;
    EXPECT_EQ(runSync(probeCloudReachForSave(server.pin(), address)), CloudReach::failed) << address;
    EXPECT_EQ(runSync(readCloudIdentity(server.pin(), address)), std::nullopt) << address;
  }
  EXPECT_EQ(server.requests(), 0);
}

// Time that passes only when the probe waits.
struct StepClock : ReachClock {
  std::chrono::milliseconds time{0};
  int waits = 0;
  std::function<void(int)> onWait;

  std::chrono::milliseconds now() override { return time; }
  QCoro::Task<void> wait(std::chrono::milliseconds step) override {
    time += step;
    ++waits;
    if (onWait) onWait(waits);
    co_return;
  }
};

int freeLoopbackPort() {
  test::ensureQtApp();
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A pinned HTTPS server that starts listening on a given port when asked.
struct LateServer {
  test::LoopbackCertificate certificate = test::makeLoopbackCertificate();
  std::unique_ptr<httplib::SSLServer> http;
  std::thread thread;

  void listen(int port) {
    http = std::make_unique<httplib::SSLServer>(certificate.cert.get(), certificate.key.get());
    http->Get(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    ASSERT_TRUE(http->bind_to_port("127.0.0.1", port));
    thread = std::thread([this] { http->listen_after_bind(); });
    while (!http->is_running()) std::this_thread::sleep_for(1ms);
  }

  ~LateServer() {
    if (!http) return;
    http->stop();
    thread.join();
  }
};

TEST_F(CloudReachProbe, ALocalServerThatRefusesIsTriedEvery400msForTwentySeconds) {
  LateServer late;
  const std::string address = "https://127.0.0.1:" + std::to_string(freeLoopbackPort());
  StepClock clock;
  EXPECT_EQ(runSync(probeCloudReachForSave(late.certificate.pin, address, clock)), CloudReach::failed);
  EXPECT_EQ(clock.waits, 50);
  EXPECT_EQ(clock.time, 20s);
}

TEST_F(CloudReachProbe, ALocalServerThatStartsWithinTheWindowIsReached) {
  LateServer late;
  const int port = freeLoopbackPort();
  StepClock clock;
  clock.onWait = [&](int waits) {
    if (waits == 3) late.listen(port);
  };
  const std::string address = "https://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(runSync(probeCloudReachForSave(late.certificate.pin, address, clock)), CloudReach::ok);
  EXPECT_EQ(clock.waits, 3);
}

}  // namespace
}  // namespace voma
