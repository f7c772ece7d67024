/*
 * Drives AiLedgerClient against a loopback vendor over TLS and checks both the requests that
 * arrive there and the text that comes back. A test scripts the vendor with setAnswer, setReply or
 * setFault, then calls send, which waits for the client's coroutine and folds an AiClientException
 * into a string, so that answers and failures are compared alike. The two reply cap tests build
 * their own client, because send cannot set replyLimit. The scripting has to come before the call,
 * since the call blocks until the reply or the failure is in.
 */
#include "domain/ai/ai_ledger_client.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <zlib.h>

#include "domain/sync/testing/loopback_ai_vendor.h"

namespace voma {
namespace {

using namespace std::chrono_literals;
using test::AiVendorFault;

// The text in gzip's wrapping, as a service sends a compressed body.
std::string gzipped(const std::string& text) {
  z_stream stream{};
  // Window bits 15 plus 16 ask zlib for a gzip header and trailer instead of its own zlib
  // wrapping.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // The bound needs the initialised stream, so it comes after deflateInit2. It covers the worst
  // case, which lets one deflate call with Z_FINISH take the whole text; the surplus is cut off
  // through total_out below.
  std::string out(deflateBound(&stream, text.size()), '\0');
  // zlib declares next_in without const but does not write to the input, so the cast leaves the
  // caller's text unchanged.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}
using test::LoopbackAiVendor;

const std::string kFixtures = VOMA_DOMAIN_FIXTURES;
// The vendor is constructed with this key, and NoMessageCarriesTheKey gets a 401 by sending
// another one.
const std::string kKey = "sk-loopback-7f3a";

// The part of the path that belongs to the endpoint setting. The client adds the rest: "/v1"
// becomes "/v1/chat/completions" or "/v1/responses", depending on what is sent.
std::string basePath(AiVendor vendor) {
  switch (vendor) {
    case AiVendor::qwen:
      return "/compatible-mode/v1";
    case AiVendor::gemini:
      return "/v1beta";
    case AiVendor::gpt:
      return "/v1";
  }
  // Reached only by a value outside the three cases; without it the function would run off its
  // end.
  return {};
}

// GoogleTest builds a new fixture object for each test, so no test sees another's requests or
// scripted replies. RefusesWithoutSending and the fixed request indices in
// EachServiceGetsItsOwnShape depend on that.
class AiClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these have to outlast this function.
    static int argc = 1;
    static char name[] = "voma_domain_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  // Objects released with deleteLater wait for an event loop, and none runs between tests. Their
  // deletion is forced here, while vendor_ still exists.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  AiVendorPrefs prefsFor(AiVendor vendor, std::string suffix = "") const {
    AiVendorPrefs prefs = AiVendorPrefs::defaults(vendor);
    // The blanks around the endpoint are deliberate: each request made with these settings also
    // shows that the client trims them.
    prefs.endpoint = " " + vendor_.address() + basePath(vendor) + suffix + " ";
    return prefs;
  }

  // The loopback certificate is added to the accepted authorities, as the TLS handshake would
  // otherwise be refused. The stall limit of 10 s is far longer than a loopback reply takes; only
  // the stall test shortens it.
  AiClientOptions options(std::chrono::milliseconds stall = 10s) const {
    AiClientOptions o;
    o.stallLimit = stall;
    QFile cert(QString::fromStdString(kFixtures + "/loopback_cert.pem"));
    if (cert.open(QIODevice::ReadOnly)) o.extraCaCertificates = QSslCertificate::fromData(cert.readAll());
    return o;
  }

  // The answer, or the failure's message prefixed with "failed: ".
  std::string send(AiVendor vendor, AiOutbound outbound, std::string key = kKey,
                   std::optional<AiVendorPrefs> prefs = {}, std::chrono::milliseconds stall = 10s) {
    AiLedgerClient client(options(stall));
    // The lambda's captures live in the lambda object, not in the coroutine frame. The temporary
    // lasts until the end of this full expression, and waitFor returns only when the task is done,
    // so the captures and the client stay valid throughout.
    return QCoro::waitFor([&]() -> QCoro::Task<std::string> {
      try {
        co_return co_await client.complete(key, outbound, prefs.value_or(prefsFor(vendor)), vendor);
      } catch (const AiClientException& failure) {
        // Only the client's own exception becomes text; another type would leave waitFor and fail
        // the test.
        co_return std::string("failed: ") + failure.what();
      }
    }());
  }

  LoopbackAiVendor vendor_{kFixtures + "/loopback_cert.pem", kFixtures + "/loopback_key.pem", kKey};
};

AiOutbound textOnly(std::string prompt) {
  AiOutbound outbound;
  outbound.prompt = std::move(prompt);
  return outbound;
}

// The bytes are the same for each name and MIME type, so differences between the rows that use
// this cannot come from the content.
AiOutbound withFile(std::string name, std::string mime) {
  return AiOutbound{"午饭 35", std::move(name), std::move(mime), std::string("\x89PNG\r\n\x1a\n-bytes")};
}

// The file name counts without regard to case, and a PDF labelled text/plain still goes out as a
// file. For gpt an image stays with chat completions while a PDF or workbook moves to the
// responses path, and a file with empty bytes is treated as no file. The qwen xlsx and gemini csv
// rows expect a single part, so no separate file part is sent there.
TEST_F(AiClient, EachServiceGetsItsOwnShape) {
  const struct {
    AiVendor vendor;
    AiOutbound outbound;
    std::string path;
    std::size_t parts;
  } rows[] = {
      {AiVendor::qwen, textOnly("p"), "/compatible-mode/v1/chat/completions", 1},
      {AiVendor::qwen, withFile("r.JPG", "image/jpeg"), "/compatible-mode/v1/chat/completions", 2},
      {AiVendor::qwen, withFile("r.pdf", "text/plain"), "/compatible-mode/v1/chat/completions", 2},
      {AiVendor::qwen, withFile("r.xlsx", "application/x"), "/compatible-mode/v1/chat/completions", 1},
      {AiVendor::gpt, textOnly("p"), "/v1/chat/completions", 1},
      {AiVendor::gpt, withFile("r.png", "image/png"), "/v1/chat/completions", 2},
      {AiVendor::gpt, withFile("R.PDF", "application/pdf"), "/v1/responses", 2},
      {AiVendor::gpt, withFile("r.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
       "/v1/responses", 2},
      {AiVendor::gpt, AiOutbound{"p", "r.pdf", "application/pdf", std::string()}, "/v1/chat/completions", 1},
      {AiVendor::gemini, textOnly("p"), "/v1beta/models/gemini-3-flash:generateContent", 1},
      {AiVendor::gemini, withFile("r.pdf", "application/pdf"), "/v1beta/models/gemini-3-flash:generateContent", 2},
      {AiVendor::gemini, withFile("r.csv", "text/csv"), "/v1beta/models/gemini-3-flash:generateContent", 1},
  };
  for (const auto& row : rows) {
    vendor_.setAnswer(R"({"items":[{"note":"ok"}]})", 3);
    // The vendor keeps requests from earlier rows, so each row checks for exactly one more.
    const std::size_t before = vendor_.requests().size();
    EXPECT_EQ(send(row.vendor, row.outbound), R"({"items":[{"note":"ok"}]})") << row.path;
    const auto seen = vendor_.requests();
    ASSERT_EQ(seen.size(), before + 1);
    const auto& request = seen.back();
    EXPECT_EQ(request.path, row.path);
    EXPECT_EQ(request.deviations, std::vector<std::string>{}) << row.path;
    const Json& body = request.body;
    // Each request shape nests its parts elsewhere. The gpt service uses two shapes, which is why
    // the body is asked for "input" and not the service name.
    const Json parts = request.service == "gemini" ? body["contents"][0]["parts"]
                       : body.contains("input")    ? body["input"][0]["content"]
                                                   : body["messages"][0]["content"];
    EXPECT_EQ(parts.size(), row.parts) << row.path << " " << parts.dump().substr(0, 300);
  }
  // The fixed PDF prefix whatever the MIME type said; the workbook's own type for the responses request.
  const auto seen = vendor_.requests();
  // One request per row makes the request index equal the row index: 2 is the mislabelled PDF, 7
  // the workbook sent to gpt. The file is the second part in the chat shape and the first in the
  // responses shape.
  EXPECT_TRUE(seen[2].body["messages"][0]["content"][1]["file"]["file_data"].get<std::string>().starts_with(
      "data:application/pdf;base64,"));
  EXPECT_TRUE(seen[7].body["input"][0]["content"][0]["file_data"].get<std::string>().starts_with(
      "data:application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;base64,"));
}

TEST_F(AiClient, GeminisKeyTravelsInItsHeaderOnly) {
  vendor_.setAnswer("{}");
  // The endpoint ends in "/v1beta/?key=old": the client has to drop the query and join the path
  // without a second slash.
  EXPECT_EQ(send(AiVendor::gemini, textOnly("p"), kKey, prefsFor(AiVendor::gemini, "/?key=old")), "{}");
  const auto request = vendor_.requests().back();
  EXPECT_EQ(request.path, "/v1beta/models/gemini-3-flash:generateContent");  // no doubled slash
  EXPECT_EQ(request.query, "");
  EXPECT_EQ(request.header("x-goog-api-key"), kKey);
  EXPECT_EQ(request.deviations, std::vector<std::string>{});
}

// Status 200 is still a failure when the answer is absent or blank. Runs of white space fold to
// one space and the body is cut, here from 500 to 180 characters. The "\n" inside the raw string
// row survives because it is a backslash and a letter there. The two spaces left in "key  is" show
// that the key is taken out after the folding.
TEST_F(AiClient, FailuresComeAsOneMessage) {
  const std::string longBody(500, 'x');
  const struct {
    int status;
    std::string body;
    std::string message;
  } rows[] = {
      {200, "{\"choices\": [ ],\n \"id\":\t\"c1\"}", "failed: HTTP 200 {\"choices\": [ ], \"id\": \"c1\"}"},
      {401, "", "failed: HTTP 401"},
      {429, longBody, "failed: HTTP 429 " + std::string(180, 'x')},
      {200, R"({"choices":[{"message":{"content":"  \n "}}]})",
       R"(failed: HTTP 200 {"choices":[{"message":{"content":" \n "}}]})"},
      {200, "not json", "failed: HTTP 200 not json"},
      {500, "key " + kKey + " is over quota", "failed: HTTP 500 key  is over quota"},
  };
  for (const auto& row : rows) {
    vendor_.setReply(row.status, row.body);
    EXPECT_EQ(send(AiVendor::gpt, textOnly("p")), row.message) << row.status;
  }
}

TEST_F(AiClient, RefusesWithoutSending) {
  // A key made of white space alone counts as missing.
  EXPECT_EQ(send(AiVendor::qwen, textOnly("p"), " \t\n"), "failed: missing key");
  AiVendorPrefs clear = AiVendorPrefs::defaults(AiVendor::qwen);
  clear.endpoint = "http://models.example/v1";
  EXPECT_TRUE(send(AiVendor::qwen, textOnly("p"), kKey, clear).starts_with("failed: The endpoint must use https"));
  EXPECT_TRUE(vendor_.requests().empty());
}

TEST_F(AiClient, NoMessageCarriesTheKey) {
  const std::string wrong = "sk-wrong-key-123";
  // The blanks around the key matter: the message must not hold the key in its trimmed form
  // either.
  const std::string message = send(AiVendor::gpt, textOnly("p"), "  " + wrong + " ");
  EXPECT_TRUE(message.starts_with("failed: HTTP 401")) << message;
  EXPECT_EQ(message.find(wrong), std::string::npos) << message;
  const std::string gemini = send(AiVendor::gemini, textOnly("p"), wrong);
  EXPECT_TRUE(gemini.starts_with("failed: HTTP 401")) << gemini;
  EXPECT_EQ(gemini.find(wrong), std::string::npos) << gemini;
}

TEST_F(AiClient, AStalledReplyFailsInsteadOfHanging) {
  // The limit has to hold both while waiting for the response head and in the middle of the body.
  for (AiVendorFault fault : {AiVendorFault::stallBeforeHead, AiVendorFault::stallMidBody}) {
    vendor_.setFault(fault);
    const auto started = std::chrono::steady_clock::now();
    const std::string message = send(AiVendor::qwen, textOnly("p"), kKey, std::nullopt, 300ms);
    EXPECT_EQ(message, "failed: The service stopped answering");
    // Five seconds leaves room for a slow machine yet stays under the 10 s default, so passing
    // shows that the 300 ms limit was the one applied.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  }
}

TEST_F(AiClient, AReplyPastTheCapIsRefusedWhileRead) {
  // A well-formed answer, padded past the cap: read whole, it would be accepted.
  const std::string answer = R"({"choices":[{"message":{"content":"ok"}}]})";
  // The cap is inclusive: a reply of 65536 bytes passes and one of 65537 is refused.
  const qint64 cap = 64 * 1024;
  const struct {
    qint64 bytes;
    const char* message;
  } rows[] = {
      {cap, "ok"},
      {cap + 1, "failed: The reply is too large"},
      {cap * 16, "failed: The reply is too large"},
  };
  for (const auto& row : rows) {
    // JSON allows trailing white space, so the padding sets the body's exact length and leaves the
    // answer valid.
    vendor_.setReply(200, answer + std::string(static_cast<std::size_t>(row.bytes) - answer.size(), ' '));
    AiClientOptions limited = options();
    limited.replyLimit = cap;
    AiLedgerClient client(limited);
    const std::string message = QCoro::waitFor([&]() -> QCoro::Task<std::string> {
      try {
        co_return co_await client.complete(kKey, textOnly("p"), prefsFor(AiVendor::qwen), AiVendor::qwen);
      } catch (const AiClientException& failure) {
        co_return std::string("failed: ") + failure.what();
      }
    }());
    EXPECT_EQ(message, row.message) << row.bytes;
  }
  // The rows use a small cap of their own, so the default is checked separately.
  EXPECT_EQ(AiClientOptions().replyLimit, kAiReplyMaxBytes);
}

// A short compressed reply unpacks to many times its size: it is measured as it
// unpacks, not as it came over the wire.
TEST_F(AiClient, ACompressedReplyThatUnpacksPastTheCapIsRefused) {
  const qint64 cap = 64 * 1024;
  const std::string answer = R"({"choices":[{"message":{"content":"ok"}}]})";
  // 64 times the cap is 4 MiB of blanks, which deflate shrinks to a few KiB.
  const std::string body = answer + std::string(static_cast<std::size_t>(cap) * 64, ' ');
  const std::string packed = gzipped(body);
  // Guards the premise: if the packed body itself passed the cap, a refusal would say nothing
  // about measuring the unpacked size.
  ASSERT_LT(packed.size(), static_cast<std::size_t>(cap / 8)) << "the wire carries far less than the cap";
  vendor_.setReply(200, packed, "gzip");
  AiClientOptions limited = options();
  limited.replyLimit = cap;
  AiLedgerClient client(limited);
  const std::string message = QCoro::waitFor([&]() -> QCoro::Task<std::string> {
    try {
      co_return co_await client.complete(kKey, textOnly("p"), prefsFor(AiVendor::qwen), AiVendor::qwen);
    } catch (const AiClientException& failure) {
      co_return std::string("failed: ") + failure.what();
    }
  }());
  EXPECT_EQ(message, "failed: The reply is too large");
}

TEST_F(AiClient, ATransportFailureKeepsThePlatformsText) {
  AiVendorPrefs closed = AiVendorPrefs::defaults(AiVendor::gpt);
  // Nothing is expected to listen on this port, so the connection itself fails.
  closed.endpoint = "https://127.0.0.1:1/v1";
  const std::string message = send(AiVendor::gpt, textOnly("p"), kKey, closed);
  EXPECT_TRUE(message.starts_with("failed: ")) << message;
  // The wording differs between platforms, so the test only asks for some text after the 8
  // characters of "failed: ".
  EXPECT_GT(message.size(), 8u);
  EXPECT_EQ(message.find(kKey), std::string::npos);
}

}  // namespace
}  // namespace voma
