// The update feed's GET against a loopback HTTPS feed whose certificate only these
// tests trust.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <optional>
#include <thread>

#include "domain/tests/loopback_server.h"
#include "domain/update/update_failure.h"
#include "domain/update/update_http.h"
#include "domain/update/update_release.h"

namespace voma {
namespace {

using namespace std::chrono_literals;
const std::string kFixtures = VOMA_DOMAIN_FIXTURES;
// The loopback server compresses a JSON answer for a client that accepts it, with
// brotli at its slowest setting: megabytes then take seconds and reach the reader
// in a few late batches, so a busy machine ran into the pause limits. Answers of
// this type go as they are, and the sizes and times here are the wire's own.
const char* const kUncompressed = "application/octet-stream";

// A test registers its handlers with serve, calls start, and only then builds addresses with url,
// which needs the running server's port. failureOf reduces a whole transfer to its failure text.
class UpdateHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "update_http_test";
    static char* argv[] = {name, nullptr};
    // The transfer runs a Qt event loop, which needs an application object. It is created once and
    // left alive for later tests, and argc and argv are static because Qt keeps referring to them.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  UpdateHttp() : server_((kFixtures + "/loopback_cert.pem").c_str(), (kFixtures + "/loopback_key.pem").c_str()) {}
  ~UpdateHttp() override {
    // The endless, stalling and slow handlers leave their work once this flag is set, so it has to
    // be raised before the server running them is torn down.
    released_ = true;
    running_.reset();
  }

  void serve(const std::string& path, httplib::Server::Handler handler) {
    server_.Get(path, std::move(handler));
  }
  void start() { running_.emplace(server_); }

  QUrl url(const char* path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(running_->port()).arg(QLatin1String(path)));
  }
  UpdateHttpOptions options() const {
    UpdateHttpOptions o;
    // Three seconds instead of the default thirty, so that a hanging transfer fails its test soon.
    o.answerLimit = 3s;
    o.idleLimit = 3s;
    QFile cert(QString::fromStdString(kFixtures + "/loopback_cert.pem"));
    if (cert.open(QIODevice::ReadOnly)) o.extraCaCertificates = QSslCertificate::fromData(cert.readAll());
    return o;
  }
  std::string failureOf(const QUrl& target, std::optional<std::chrono::milliseconds> idleLimit = {}) {
    UpdateTransfer transfer;
    UpdateHttpOptions o = options();
    if (idleLimit) o.idleLimit = *idleLimit;
    try {
      readUpdateManifest(target, o, transfer);
    } catch (const UpdateFailure& failure) {
      return failure.what();
    }
    // Only an UpdateFailure is turned into text. Any other exception leaves this helper and fails
    // the test by itself.
    return "no failure";
  }

  // Atomic because the handlers read it on the server's threads while the test's own thread sets
  // it.
  std::atomic<bool> released_{false};

 private:
  httplib::SSLServer server_;
  std::optional<test::LoopbackServer> running_;
};

TEST_F(UpdateHttp, AManifestOfExactlyTheLimitIsReadAndOneByteMoreIsNot) {
  // The limit itself is allowed: 1,048,576 bytes pass and 1,048,577 do not.
  const std::string atLimit(kMaxUpdateManifestBytes, 'a');
  serve("/exact", [&](const httplib::Request&, httplib::Response& r) { r.set_content(atLimit, kUncompressed); });
  serve("/over", [&](const httplib::Request&, httplib::Response& r) { r.set_content(atLimit + "a", kUncompressed); });
  start();
  UpdateTransfer transfer;
  EXPECT_EQ(readUpdateManifest(url("/exact"), options(), transfer).size(), kMaxUpdateManifestBytes);
  EXPECT_EQ(failureOf(url("/over")), "Manifest too large");
}

// A manifest that never ends is stopped at the limit, not read to its end.
TEST_F(UpdateHttp, AnEndlessManifestStopsAtTheLimit) {
  serve("/endless", [&](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider(kUncompressed, [&](size_t, httplib::DataSink& sink) {
      // Sixteen blocks of 64 KiB make exactly the limit, so the failure is due with the first
      // bytes after them. The flag ends the provider if the client has not already gone.
      if (released_) return false;
      const std::string block(64 * 1024, ' ');
      return sink.write(block.data(), block.size());
    });
  });
  start();
  EXPECT_EQ(failureOf(url("/endless")), "Manifest too large");
}

TEST_F(UpdateHttp, OnlyA200OverHttpsIsAnAnswer) {
  // The target of this redirect answers 200, so a client that followed it would report "no
  // failure" and the test would notice.
  serve("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/elsewhere", 301); });
  serve("/elsewhere", [](const httplib::Request&, httplib::Response& r) { r.set_content("{}", "application/json"); });
  serve("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
  start();
  EXPECT_EQ(failureOf(url("/moved")), "Update server returned 301") << "a redirect is never followed";
  EXPECT_EQ(failureOf(url("/missing")), "Update server returned 404");
  // The address alone decides here: a plain scheme or a user name is refused before any request is
  // sent.
  QUrl plain = url("/elsewhere");
  plain.setScheme(QStringLiteral("http"));
  EXPECT_EQ(failureOf(plain), "HTTPS required");
  QUrl withUser = url("/elsewhere");
  withUser.setUserName(QStringLiteral("me"));
  EXPECT_EQ(failureOf(withUser), "HTTPS required");
}

TEST_F(UpdateHttp, AFeedThatStallsBetweenChunksTimesOut) {
  serve("/stall", [&](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider(kUncompressed, [&](size_t offset, httplib::DataSink& sink) {
      // The first 11 bytes bring the transfer past its head, so the silence that follows counts as
      // a pause between chunks and not as a missing answer.
      if (offset == 0) return sink.write("{\"version\":", 11);
      while (!released_) std::this_thread::sleep_for(10ms);
      return false;
    });
  });
  start();
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(url("/stall"), 500ms), "Update server did not answer in time");
  // The bound lies below the 3 s answer limit, which shows that the 500 ms pause limit ended the
  // transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2500ms);
}

TEST_F(UpdateHttp, ACancelledTransferEndsAtOnce) {
  serve("/slow", [&](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
      // One byte every 20 ms stays far inside the pause limit, so without the cancel this transfer
      // would go on.
      std::this_thread::sleep_for(20ms);
      return !released_ && sink.write("x", 1);
    });
  });
  start();
  UpdateTransfer transfer;
  std::string failure;
  try {
    // The callback only sets the flag and throws nothing. The failure must therefore come from the
    // transfer noticing the flag itself.
    getFromUpdateFeed(url("/slow"), options(), transfer, [&](const QByteArray&) { transfer.cancelled = true; });
  } catch (const UpdateFailure& e) {
    failure = e.what();
  }
  EXPECT_EQ(failure, "Update cancelled");
}

}  // namespace
}  // namespace voma
