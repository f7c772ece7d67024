#include <gtest/gtest.h>
#include <httplib.h>

#include <QDateTime>

#include "domain/common/sha256.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using namespace std::chrono_literals;
using test::SyncFault;
using test::SyncRig;

std::string failureOf(SyncRig& rig, const std::string& method, const std::string& path) {
  try {
    rig.send(method, path);
  } catch (const CloudSyncException& e) {
    return e.code;
  }
  return "none";
}

TEST(CloudSyncClientSigning, AGetWithAQueryAndALowerCaseMethodPassesTheServersCheck) {
  SyncRig rig;
  const SyncReply reply = rig.send("get", "/v1/books/book1/ops?after=5&limit=128");
  EXPECT_EQ(reply.status, 200) << reply.text;
  EXPECT_EQ(rig.server.unauthorized(), 0);
  EXPECT_EQ(rig.server.opsQueries(), std::vector<std::string>{"/v1/books/book1/ops?after=5&limit=128"});
}

TEST(CloudSyncClientSigning, BodiesAndCreateTokensAreSignedAndSent) {
  SyncRig rig;
  test::SyncServerOptions options;
  const std::string text = R"({"book_id":"book2","protocol":"voma-sync/1","kind":"human","sign_pubkey":")" +
                           rig.device.signPub + R"(","enc_pubkey":")" + rig.device.encPub + R"("})";
  const Bytes body(text.begin(), text.end());
  EXPECT_EQ(rig.send("POST", "/v1/books", SyncSendOptions{false, body, std::string("wrong")}).status, 403);
  EXPECT_EQ(rig.send("POST", "/v1/books", SyncSendOptions{false, body, options.createToken}).status, 201);
  EXPECT_EQ(rig.send("POST", "/v1/books", SyncSendOptions{false, body, options.createToken}).status, 409);
  EXPECT_EQ(rig.server.unauthorized(), 0);
}

// The body goes to the socket a slice at a time: one of several megabytes, on a
// fresh connection whose handshake is still under way, must reach the server
// whole and in order (the signature covers every byte; the padding is JSON space).
TEST(CloudSyncClientSigning, AMegabytesLongBodyArrivesWhole) {
  SyncRig rig;
  test::SyncServerOptions options;
  const std::string text = R"({"book_id":"book3","protocol":"voma-sync/1","kind":"human","sign_pubkey":")" +
                           rig.device.signPub + R"(","enc_pubkey":")" + rig.device.encPub + "\"" +
                           std::string(3 * 1024 * 1024 + 17, ' ') + "}";
  const Bytes body(text.begin(), text.end());
  EXPECT_EQ(rig.send("POST", "/v1/books", SyncSendOptions{false, body, options.createToken}).status, 201);
  EXPECT_EQ(rig.server.unauthorized(), 0);
}

// A request signed by the rig's device, sent by hand so that it can be tampered with.
struct HandSigned {
  std::string timestamp = std::to_string(QDateTime::currentSecsSinceEpoch());
  std::string nonce;
  std::string signedBody = "{}";
  std::string sentBody = "{}";
  std::string sentTimestamp;

  int post(SyncRig& rig, const std::string& path) {
    static int counter = 0;
    nonce = "0123456789abcdef0123456789abcd" + std::to_string(10 + counter++);
    httplib::SSLClient http("127.0.0.1", rig.server.port());
    http.enable_server_certificate_verification(false);
    const httplib::Headers headers{
        {"Authorization", "VomaDevice " + rig.device.id},
        {"X-Voma-Timestamp", sentTimestamp.empty() ? timestamp : sentTimestamp},
        {"X-Voma-Nonce", nonce},
        {"X-Voma-Signature", syncSign(signedBody, rig.device.signSeed, "POST", nonce, path, timestamp)},
    };
    const auto result = http.Post(path.c_str(), headers, sentBody, "application/json");
    return result ? result->status : -1;
  }
};

TEST(CloudSyncClientSigning, TheServerRefusesTamperedRequests) {
  SyncRig rig;
  const std::string path = "/v1/books/book1/wakeup";
  HandSigned good;
  good.signedBody = good.sentBody = R"({"doc_id":"doc1","devices":[],"todo":true})";
  EXPECT_EQ(good.post(rig, path), 200);

  HandSigned body = good;
  body.sentBody = R"({"doc_id":"doc2","devices":[],"todo":true})";
  EXPECT_EQ(body.post(rig, path), 401);

  HandSigned stamp = good;
  stamp.sentTimestamp = std::to_string(std::stoll(good.timestamp) + 1);
  EXPECT_EQ(stamp.post(rig, path), 401);

  HandSigned stale = good;
  stale.timestamp = std::to_string(std::stoll(good.timestamp) - 3600);
  EXPECT_EQ(stale.post(rig, path), 401);
  EXPECT_EQ(rig.server.unauthorized(), 3);
  EXPECT_EQ(rig.server.wakeups("book1").size(), 1u);
}

TEST(CloudSyncClientSigning, AReplayedNonceOrAnUnknownDeviceIsRefused) {
  SyncRig rig;
  const std::string path = "/v1/books/book1/devices";
  const std::string timestamp = std::to_string(QDateTime::currentSecsSinceEpoch());
  const std::string nonce(32, 'a');
  httplib::SSLClient http("127.0.0.1", rig.server.port());
  http.enable_server_certificate_verification(false);
  const auto headersOf = [&](const std::string& deviceId) {
    return httplib::Headers{{"content-type", "application/json"},
                            {"Authorization", "VomaDevice " + deviceId},
                            {"X-Voma-Timestamp", timestamp},
                            {"X-Voma-Nonce", nonce},
                            {"X-Voma-Signature", syncSign("", rig.device.signSeed, "GET", nonce, path, timestamp)}};
  };
  EXPECT_EQ(http.Get(path.c_str(), headersOf(rig.device.id))->status, 200);
  EXPECT_EQ(http.Get(path.c_str(), headersOf(rig.device.id))->status, 401);
  EXPECT_EQ(http.Get(path.c_str(), headersOf("d00000000000000ff"))->status, 401);
  EXPECT_EQ(http.Get("/v1/cloud")->status, 200);
}

// The server holds the client to the wire's form: a page asked for with other
// parameters, a batch with fields of its own or a binary label where none belongs
// is refused before its meaning is looked at.
TEST(LoopbackSyncServerWire, RequestsOffTheWiresFormAreRefused) {
  SyncRig rig;
  rig.server.expectWireFaults();
  rig.server.grant("book1", "acc-1", rig.device.id, "write");
  const auto json = [](const std::string& text) { return SyncSendOptions{false, Bytes(text.begin(), text.end()), {}}; };
  const std::string box = bytesToBase64(Bytes(40, 1));
  struct Case {
    std::string method;
    std::string path;
    SyncSendOptions options;
    int status;
  };
  const std::vector<Case> cases{
      {"GET", "/v1/books/book1/ops?after=0&limit=10", {}, 200},
      {"GET", "/v1/books/book1/ops?after=0&limit=10&bucket_id=acc-1", {}, 200},
      {"GET", "/v1/books/book1/ops?limit=10&after=0", {}, 400},
      {"GET", "/v1/books/book1/ops?after=0&limit=10&since=3", {}, 400},
      {"GET", "/v1/books/book1/ops?after=-1&limit=10", {}, 400},
      {"GET", "/v1/books/book1/ops?after=0", {}, 400},
      {"GET", "/v1/books/book1/devices", SyncSendOptions{true, {}, {}}, 400},
      {"POST", "/v1/books/book1/ops", json(R"({"ops":[{"bucket_id":"acc-1","ciphertext":")" + box + R"("}]})"), 201},
      {"POST", "/v1/books/book1/ops", json(R"({"ops":[]})"), 400},
      {"POST", "/v1/books/book1/ops", json(R"({"ops":[{"bucket_id":"acc-1","ciphertext":")" + box + R"("}],"x":1})"), 400},
      {"POST", "/v1/books/book1/ops",
       json(R"({"ops":[{"bucket_id":"acc-1","ciphertext":")" + box + R"(","seq":1}]})"), 400},
      {"POST", "/v1/books/book1/ops", json(R"({"ops":[{"bucket_id":"acc-1","ciphertext":"AAAA"}]})"), 400},
      {"POST", "/v1/books/book1/ops", json(R"({"ops":[{"bucket_id":"acc 1","ciphertext":")" + box + R"("}]})"), 400},
  };
  int refused = 0;
  for (const Case& c : cases) {
    const SyncReply reply = rig.send(c.method, c.path, c.options);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << reply.text;
    refused += c.status == 400 ? 1 : 0;
  }
  EXPECT_EQ(static_cast<int>(rig.server.wireFaults().size()), refused);
  EXPECT_EQ(rig.server.storedOps("book1").size(), 1u);
}

TEST(CloudSyncClientPin, OnlyTheCertificateThePinNamesIsTrustedBeforeAnythingIsSent) {
  SyncRig foreign(test::SyncServerOptions{true, "create-token"});
  EXPECT_EQ(failureOf(foreign, "GET", "/v1/books/book1/devices"), "connect");
  EXPECT_EQ(foreign.server.requests(), 0);

  SyncRig rig;
  const std::string upper = "sha256:" + QString::fromStdString(rig.server.pin()).toUpper().toStdString();
  const SyncReply reply =
      test::runSync(rig.client->send(rig.server.address(), rig.device, "GET", "/v1/books/book1/devices", upper));
  EXPECT_EQ(reply.status, 200);
}

TEST(CloudSyncClientAddress, RefusedAddressesOpenNothing) {
  SyncRig rig;
  const std::string port = std::to_string(rig.server.port());
  for (const std::string& address : {"http://127.0.0.1:" + port, "ftp://127.0.0.1:" + port, std::string("https://"),
                                     "https://me@127.0.0.1:" + port, std::string("::not a url::")}) {
    try {
      test::runSync(rig.client->send(address, rig.device, "GET", "/v1/books/book1/devices", rig.server.pin()));
      ADD_FAILURE() << address << " was used";
    } catch (const CloudSyncException& e) {
      EXPECT_EQ(e.code, "missing_server") << address;
    }
  }
  SyncDevice forged = rig.device;
  forged.id = "d1\r\nX-Voma-Nonce: 00";
  try {
    test::runSync(rig.client->send(rig.server.address(), forged, "GET", "/v1/books/book1/devices", rig.server.pin()));
    ADD_FAILURE() << "a forged device id was sent";
  } catch (const CloudSyncException& e) {
    EXPECT_EQ(e.code, "invalid");
  }
  EXPECT_EQ(rig.server.requests(), 0);
}

TEST(CloudSyncClientReplies, RedirectsAndErrorStatusesComeBackAsReplies) {
  SyncRig rig;
  rig.server.setFault(SyncFault::redirect);
  EXPECT_EQ(rig.send("GET", "/v1/books/book1/devices").status, 302);
  EXPECT_EQ(rig.server.requests(), 1);

  rig.server.setFault(SyncFault::plainTextError);
  SyncReply reply = rig.send("GET", "/v1/books/book1/devices");
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(syncHttpError(reply), "the server is unwell");

  rig.server.setFault(SyncFault::emptyUnavailable);
  EXPECT_EQ(syncHttpError(rig.send("GET", "/v1/books/book1/devices")), "http_503");

  rig.server.setFault(SyncFault::none);
  rig.holdBucket("acc-1", Bytes(32, 1));
  const Bytes box = sealSyncBoxes({Bytes(32, 1)}, {Bytes{'x'}}).front();
  EXPECT_EQ(rig.send("PUT", "/v1/books/book1/objects/obj?bucket_id=acc-1", SyncSendOptions{false, box, {}}).status, 201);
  reply = rig.send("GET", "/v1/books/book1/objects/obj", SyncSendOptions{true, {}, {}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.bytes, box);
  EXPECT_EQ(reply.text, "");
  EXPECT_EQ(reply.bucket, "acc-1");

  reply = rig.send("GET", "/v1/books/book1/objects/missing", SyncSendOptions{true, {}, {}});
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()), R"({"error":"not_found"})");
  EXPECT_EQ(reply.text, R"({"error":"not_found"})");
  EXPECT_EQ(syncHttpError(reply), "not_found");
}

// Short limits: the faults stall far longer than these.
const SyncTimeLimits kShortLimits{2000ms, 1000ms, 1000ms};

TEST(CloudSyncClientLimits, StallsAndDropsGiveConnect) {
  SyncRig rig;
  rig.client->setTimeLimits(kShortLimits);
  for (const SyncFault fault : {SyncFault::stallBeforeHeaders, SyncFault::stallMidBody, SyncFault::dropConnection}) {
    rig.server.setFault(fault);
    EXPECT_EQ(failureOf(rig, "GET", "/v1/books/book1/devices"), "connect") << static_cast<int>(fault);
  }
}

TEST(CloudSyncClientLimits, ASteadySlowBodyPasses) {
  SyncRig rig;
  rig.client->setTimeLimits(kShortLimits);
  // Ten chunks 150 ms apart: longer in all than the one-second idle limit, never idle that long.
  rig.server.setFault(SyncFault::slowBody);
  rig.server.setSlowBody(10, 150ms);
  const SyncReply reply = rig.send("GET", "/v1/books/book1/devices");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(Json::parse(reply.text)["docs"].size(), 10u);
}

// The server's replies run to 8 MiB (or declare a terabyte and stall); the body
// time limit is far off, so only the size limit can end the request in time.
TEST(CloudSyncClientLimits, ABodyPastItsKindsLimitGivesConnectWhileItArrives) {
  constexpr qint64 kMiB = qint64{1} << 20;
  const struct {
    const char* name;
    SyncFault fault;
    SyncReplyLimits limits;
    bool binary;
    const char* expected;
  } cases[] = {
      {"long text", SyncFault::longBody, {kMiB, 64 * kMiB}, false, "connect"},
      {"long bytes", SyncFault::longBody, {64 * kMiB, kMiB}, true, "connect"},
      {"a terabyte declared", SyncFault::hugeLength, {kMiB, kMiB}, false, "connect"},
      {"long text within its limit", SyncFault::longBody, {9 * kMiB, kMiB}, false, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyncRig rig;
    rig.client->setTimeLimits({5000ms, 5000ms, 60'000ms});
    rig.client->setReplyLimits(c.limits);
    rig.server.setFault(c.fault);
    const auto started = std::chrono::steady_clock::now();
    std::string outcome = "none";
    try {
      rig.send("GET", "/v1/books/book1/devices", SyncSendOptions{c.binary, {}, {}});
    } catch (const CloudSyncException& e) {
      outcome = e.code;
    }
    EXPECT_EQ(outcome, c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  }
}

TEST(CloudSyncClientSharing, ARunKeepsOneConnectionAndAFailureDropsIt) {
  SyncRig rig;
  rig.client->setShareClient(true);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.send("GET", "/v1/books/book1/devices").status, 200);
  EXPECT_EQ(rig.server.connections(), 1);

  rig.server.setFault(SyncFault::dropConnection);
  EXPECT_EQ(failureOf(rig, "GET", "/v1/books/book1/devices"), "connect");
  rig.server.setFault(SyncFault::none);
  EXPECT_EQ(rig.send("GET", "/v1/books/book1/devices").status, 200);
  EXPECT_GE(rig.server.connections(), 2);
  rig.client->setShareClient(false);
}

}  // namespace
}  // namespace voma

namespace voma {
namespace {

Bytes jsonBytes(const Json& value) {
  const std::string text = value.dump();
  return Bytes(text.begin(), text.end());
}

TEST(LoopbackSyncServerOps, PushedBoxesComeBackInOneBookWideSequenceToReadersOnly) {
  test::SyncRig rig;
  rig.server.grant("book1", "acc-1", rig.device.id, "write");
  rig.server.grant("book1", "header", rig.device.id, "read");
  const Bytes key(32, 9);
  const std::vector<Bytes> boxes = sealSyncBoxes({key, key}, {Bytes{'a'}, Bytes{'b'}});
  const Json batch{{"ops", {{{"bucket_id", "acc-1"}, {"ciphertext", bytesToBase64(boxes[0])}},
                            {{"bucket_id", "acc-1"}, {"ciphertext", bytesToBase64(boxes[1])}}}}};
  EXPECT_EQ(rig.send("POST", "/v1/books/book1/ops", SyncSendOptions{false, jsonBytes(batch), {}}).status, 201);
  const Json readOnly{{"ops", {{{"bucket_id", "header"}, {"ciphertext", bytesToBase64(boxes[0])}}}}};
  EXPECT_EQ(syncHttpError(rig.send("POST", "/v1/books/book1/ops", SyncSendOptions{false, jsonBytes(readOnly), {}})),
            "forbidden");

  const std::string firstPage = rig.send("GET", "/v1/books/book1/ops?after=0&limit=1").text;
  // Written as dump() writes the page's tree, its keys in this order.
  const Json firstOp{{"seq", 1}, {"bucket_id", "acc-1"}, {"ciphertext", bytesToBase64(boxes[0])},
                     {"writer_device_id", rig.device.id}};
  EXPECT_EQ(firstPage, (Json{{"ops", Json::array({firstOp})}, {"has_more", true}, {"remain", 1}}).dump());
  Json page = Json::parse(firstPage);
  EXPECT_EQ(page["has_more"], true);
  EXPECT_EQ(page["remain"], 1);
  EXPECT_EQ(page["ops"][0]["seq"], 1);
  EXPECT_EQ(page["ops"][0]["writer_device_id"], rig.device.id);
  page = Json::parse(rig.send("GET", "/v1/books/book1/ops?after=1&limit=128").text);
  ASSERT_EQ(page["ops"].size(), 1u);
  EXPECT_EQ(page["ops"][0]["seq"], 2);
  const std::optional<Bytes> pulled = base64ToBytes(page["ops"][0]["ciphertext"].get<std::string>());
  ASSERT_TRUE(pulled);
  EXPECT_EQ(openSyncBoxes({key}, {*pulled}).front(), Bytes{'b'});
  rig.server.expectWireFaults();
  EXPECT_EQ(rig.send("GET", "/v1/books/book1/ops?after=0&limit=2000").status, 400);
}

}  // namespace
}  // namespace voma
