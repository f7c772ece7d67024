/*
 * Drives fetchLatestUsd end to end against a local HTTPS server, and checks how the key is stored.
 * Each test builds a RateService with a handler that replies or stalls, takes client options
 * pointing at its port, and blocks on the coroutine through the fixture's fetch. The server works
 * on other threads, so recorded paths sit behind a mutex and stalled handlers watch an atomic flag
 * that the destructor sets. The outcomes are compared as whole FxFailure or FxFetch values, which
 * fixes the reason, code and message together.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <thread>

#include "domain/money/fx_client.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/tests/loopback_server.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

const std::string kFixtures = VOMA_DOMAIN_FIXTURES;

// A loopback stand-in for the rate service over HTTPS with a certificate that only
// these tests trust. Every request is counted; handlers that stall wait until the
// server is torn down.
class RateService {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&, const std::atomic<bool>& released)>;

  explicit RateService(Handler handler)
      : server_((kFixtures + "/loopback_cert.pem").c_str(), (kFixtures + "/loopback_key.pem").c_str()) {
    // The server closes a connection after one request, so no fetch can ride on an earlier
    // connection.
    server_.set_keep_alive_max_count(1);
    server_.Get(".*", [this, handler](const httplib::Request& request, httplib::Response& response) {
      {
        // Handlers run on server threads while the test thread reads the paths. Recording comes
        // before the handler, so a request that stalls is counted too.
        std::lock_guard lock(mutex_);
        paths_.push_back(request.path);
      }
      handler(request, response, released_);
    });
    // The route is registered before the server is handed over to run, so no request can arrive
    // without a handler.
    running_.emplace(server_);
  }

  ~RateService() {
    // The flag goes first: a stalled handler loops until it is set, and tearing the server down
    // before that could wait on a handler that cannot finish.
    released_ = true;
    // Reset by hand because mutex_ and paths_ are declared after running_ and would otherwise be
    // destroyed before it, while handlers may still use them.
    running_.reset();
  }

  FxClientOptions options(std::chrono::milliseconds responseLimit = 5s, std::chrono::milliseconds bodyLimit = 5s) const {
    FxClientOptions o;
    o.endpoint = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(running_->port()));
    o.responseLimit = responseLimit;
    o.bodyLimit = bodyLimit;
    QFile cert(QString::fromStdString(kFixtures + "/loopback_cert.pem"));
    // The fixture certificate is its own trust anchor here; if the file cannot be opened the list
    // stays empty and the handshake is refused.
    if (cert.open(QIODevice::ReadOnly)) o.extraCaCertificates = QSslCertificate::fromData(cert.readAll());
    return o;
  }

  std::vector<std::string> paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  httplib::SSLServer server_;
  std::atomic<bool> released_{false};
  std::optional<test::LoopbackServer> running_;
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

RateService::Handler replying(int status, std::string body, std::string type = "application/json") {
  // Captures by copy, because the handler runs long after this function's parameters are gone.
  return [=](const httplib::Request&, httplib::Response& response, const std::atomic<bool>&) {
    response.status = status;
    response.set_content(body, type);
  };
}

void waitUntil(const std::atomic<bool>& released) {
  while (!released) std::this_thread::sleep_for(10ms);
}

FxFailure failureOf(const FxFetchOutcome& outcome) {
  EXPECT_TRUE(std::holds_alternative<FxFailure>(outcome));
  // The expectation above has already recorded a wrong outcome, so an empty failure is returned
  // instead of letting std::get throw.
  return std::holds_alternative<FxFailure>(outcome) ? std::get<FxFailure>(outcome) : FxFailure{};
}

// Supplies the Qt application that networking and QCoro::waitFor need, and turns the asynchronous
// call into a blocking one.
class FxClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps referring to argc and argv, so they are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "voma_domain_tests";
    static char* argv[] = {name, nullptr};
    // Created once per process and left alive, so other suites in the same binary can share it.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  // Objects released with deleteLater wait for an event loop, and none runs between tests;
  // flushing here keeps one test's leftovers out of the next.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  static FxFetchOutcome fetch(const QString& key, const FxClientOptions& options) {
    // Runs a nested event loop until the task completes, which lets network events and timers
    // fire.
    return QCoro::waitFor(fetchLatestUsd(key, options));
  }
};

TEST_F(FxClient, ReadsRatesFromASuccessfulReply) {
  RateService service(replying(200, R"({"result":"success","time_last_update_unix":1700000001,
      "time_next_update_unix":1700086401,"conversion_rates":{"USD":1,"CNY":7.1,"EUR":"0.9","XYZ":4}})"));
  const auto outcome = fetch(QStringLiteral("  k3y_A-1 "), service.options());
  ASSERT_TRUE(std::holds_alternative<FxFetch>(outcome));
  // The quoted "0.9" is read as a number and the unknown code XYZ is dropped.
  EXPECT_EQ(std::get<FxFetch>(outcome), (FxFetch{{{"CNY", 7.1}, {"EUR", 0.9}, {"USD", 1.0}}, 1700086401, 1700000001}));
  // The blanks around the key are gone from the path, and exactly one request was made.
  EXPECT_EQ(service.paths(), std::vector<std::string>{"/v6/k3y_A-1/latest/USD"});
}

TEST_F(FxClient, TurnsUnusableRepliesIntoFailures) {
  const struct {
    int status;
    const char* body;
    FxFailure expected;
  } cases[] = {
      {403, R"({"result":"error","error-type":"inactive-account"})", {"inactive-account", 403, "inactive-account"}},
      {500, "<h1>Internal error</h1>", {"http", 500, ""}},
      {200, R"({"result":"success","conversion_rates":{"XYZ":1,"ABC":2}})", {"http", 200, ""}},
  };
  for (const auto& c : cases) {
    RateService service(replying(c.status, c.body));
    EXPECT_EQ(failureOf(fetch(QStringLiteral("key"), service.options())), c.expected) << c.body;
  }
}

TEST_F(FxClient, BodyThatIsNotUtf8Fails) {
  // The bytes 0xff and 0xfe cannot occur in UTF-8. The failure carries no status code even though
  // the server answered 200.
  RateService service(replying(200, "{\"result\":\"success\",\"x\":\"\xff\xfe\"}"));
  const FxFailure failure = failureOf(fetch(QStringLiteral("key"), service.options()));
  EXPECT_EQ(failure.reason, "failed");
  EXPECT_EQ(failure.code, std::nullopt);
}

// Each wait has its own limit: the other one is far away, so only the right timer can end the call.
TEST_F(FxClient, StalledHeadersOrBodyReachTheTimeLimit) {
  const auto started = std::chrono::steady_clock::now();
  RateService stalledHeaders([](const httplib::Request&, httplib::Response& response, const std::atomic<bool>& released) {
    waitUntil(released);
    response.set_content("{}", "application/json");
  });
  EXPECT_EQ(failureOf(fetch(QStringLiteral("key"), stalledHeaders.options(300ms, 60s))),
            (FxFailure{"timeout", std::nullopt, ""}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

  RateService stalledBody([](const httplib::Request&, httplib::Response& response, const std::atomic<bool>& released) {
    // Declares 100 bytes but sends 10, so the headers arrive in time and the wait for the body is
    // what runs out.
    response.set_content_provider(100, "application/json",
                                  [&released](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset == 0) sink.write("{\"result\":", 10);
                                    waitUntil(released);
                                    return false;
                                  });
  });
  const auto bodyStarted = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(fetch(QStringLiteral("key"), stalledBody.options(60s, 300ms))),
            (FxFailure{"timeout", std::nullopt, ""}));
  EXPECT_LT(std::chrono::steady_clock::now() - bodyStarted, 3s);
}

// A successful reply padded out to a length; only its size can fail it. Sent
// uncompressed: the server would squeeze the blanks to almost nothing.
constexpr const char* kUncompressed = "application/octet-stream";
std::string paddedReply(qint64 bytes) {
  std::string body = R"({"result":"success","conversion_rates":{"USD":1,"CNY":7.1}})";
  // The blanks go in before the closing brace, where JSON ignores them, so the reply stays valid
  // at exactly the requested length.
  body.insert(body.size() - 1, static_cast<std::size_t>(bytes) - body.size(), ' ');
  return body;
}

TEST_F(FxClient, BodyPastTheLimitFailsWhileItArrives) {
  const FxFailure tooLarge{"failed", std::nullopt, "the reply is too large"};
  // One byte past the limit (262145) tests the boundary; 64 times the limit is 16 MiB.
  for (const qint64 bytes : {kFxReplyMaxBytes + 1, kFxReplyMaxBytes * 64}) {
    RateService service(replying(200, paddedReply(bytes), kUncompressed));
    EXPECT_EQ(failureOf(fetch(QStringLiteral("key"), service.options())), tooLarge) << bytes;
  }
  // A body of exactly the limit is still accepted.
  RateService atTheLimit(replying(200, paddedReply(kFxReplyMaxBytes), kUncompressed));
  EXPECT_TRUE(std::holds_alternative<FxFetch>(fetch(QStringLiteral("key"), atTheLimit.options())));

  // A terabyte declared, then nothing: refused on the declared length, long before the body's time limit.
  RateService declared([](const httplib::Request&, httplib::Response& response, const std::atomic<bool>& released) {
    response.set_content_provider(std::size_t{1} << 40, kUncompressed,
                                  [&released](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset == 0) sink.write("{\"result\":", 10);
                                    waitUntil(released);
                                    return false;
                                  });
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(fetch(QStringLiteral("key"), declared.options(5s, 60s))), tooLarge);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST_F(FxClient, ConnectionRefusedCountsAsTimeout) {
  FxClientOptions options;
  {
    RateService closed(replying(200, "{}"));
    // The options are copied out before the server goes, leaving the address of a port where
    // nothing listens any more.
    options = closed.options();
  }
  EXPECT_EQ(failureOf(fetch(QStringLiteral("key"), options)), (FxFailure{"timeout", std::nullopt, ""}));
}

TEST_F(FxClient, UntrustedCertificateFailsWithoutLeakingKeyOrUrl) {
  RateService service(replying(200, "{}"));
  FxClientOptions options = service.options();
  // Without the fixture certificate just the platform's own authorities remain, and they do not
  // vouch for it.
  options.extraCaCertificates.clear();
  const FxFailure failure = failureOf(fetch(QStringLiteral("secretKey123"), options));
  EXPECT_EQ(failure.reason, "failed");
  // An empty message would pass the searches below without proving anything.
  EXPECT_FALSE(failure.message.empty());
  EXPECT_EQ(failure.message.find("secretKey123"), std::string::npos) << failure.message;
  EXPECT_EQ(failure.message.find("/v6/"), std::string::npos) << failure.message;
  EXPECT_EQ(failure.message.find("127.0.0.1"), std::string::npos) << failure.message;
}

TEST_F(FxClient, MalformedKeysSendNothing) {
  RateService service(replying(200, "{}"));
  // Covers blank keys, characters that would alter the URL's path or query, and a length one past
  // the allowed 128.
  for (const QString& key : {QString(), QStringLiteral("   "), QStringLiteral("a/b"), QStringLiteral("a?x=1"),
                             QStringLiteral("../x"), QString(129, QLatin1Char('a'))}) {
    EXPECT_EQ(failureOf(fetch(key, service.options())), (FxFailure{"invalid-key", std::nullopt, ""})) << key.toStdString();
  }
  EXPECT_TRUE(service.paths().empty());
}

TEST_F(FxClient, KeyIsStoredTrimmedAndBlankCountsAsNone) {
  MemorySecretStore store;
  EXPECT_EQ(QCoro::waitFor(readFxApiKey(store)), std::nullopt);
  QCoro::waitFor(writeFxApiKey(store, QStringLiteral("  abc  ")));
  // Spelled out instead of using kFxApiKeyEntry: renaming the entry would lose sight of keys
  // already stored, and this line would then fail.
  EXPECT_EQ(store.entries().at("voma.fx.apiKey"), "abc");
  EXPECT_EQ(QCoro::waitFor(readFxApiKey(store)), QStringLiteral("abc"));
  // Saving a blank key is how a stored one is withdrawn: the next read finds none.
  QCoro::waitFor(writeFxApiKey(store, QStringLiteral("   ")));
  EXPECT_EQ(QCoro::waitFor(readFxApiKey(store)), std::nullopt);
}

}  // namespace
}  // namespace voma
