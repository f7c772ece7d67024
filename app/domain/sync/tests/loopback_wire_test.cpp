// The loopback server is strict: every request off the wire's form is refused,
// with the status and word a client reads, and kept as a wire fault. Each table
// holds one family of requests: a well-formed request first, then spoilt ones,
// each sent through the client's own signed transport.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDateTime>

#include <functional>

#include "domain/sync/sync_transport.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::SyncRig;

// One request and the answer it must get. Status and fault flag are kept apart because a request
// can be refused and still keep the wire's form, as with the 404 for an unknown book.
struct WireCase {
  std::string name;
  std::string method;
  std::string path;
  std::string body;  // sent as is; empty: no body
  int status;
  std::string word;  // the reply's error word; empty when accepted
  bool offWire;      // kept as a wire fault
  // Goes into the send options; the object fetch sets it, and the same fetch without it is
  // refused.
  bool binary = false;
};

// Sends each case and checks its answer; the refused-for-form ones, and only
// they, are wire faults.
void expectAnswers(SyncRig& rig, const std::vector<WireCase>& cases) {
  rig.server.expectWireFaults();
  for (const WireCase& c : cases) {
    // Faults pile up over the whole table, so the count is taken before each case and may grow by
    // one at most.
    const std::size_t faultsBefore = rig.server.wireFaults().size();
    SyncSendOptions options;
    options.binary = c.binary;
    // An empty text leaves the options without a body, so a case cannot ask for a body that is
    // present but empty.
    if (!c.body.empty()) options.body = Bytes(c.body.begin(), c.body.end());
    const SyncReply reply = rig.send(c.method, c.path, options);
    EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.text;
    // Accepted cases carry no word, so for them only the status and the fault count are checked.
    if (!c.word.empty()) {
      EXPECT_EQ(syncHttpError(reply), c.word) << c.name;
    }
    EXPECT_EQ(rig.server.wireFaults().size(), faultsBefore + (c.offWire ? 1 : 0)) << c.name;
  }
}

// Only the length is meant to be right: n equal bytes in base64, with no real key behind them. 32
// bytes give 44 characters.
std::string fakeBase64(std::size_t bytes, char fill = 'k') { return bytesToBase64(Bytes(bytes, static_cast<unsigned char>(fill))); }
std::string publicKey() { return fakeBase64(32); }
// 92 bytes is the size accepted for a wrapped key; the registration table shows a wrap of 60 being
// refused.
std::string keyWrap() { return fakeBase64(92); }

// A good body, and each spoilt copy of it as one case.
struct Spoil {
  std::string name;
  std::function<void(Json&)> change;
};

// Each spoil starts from a new copy of the good body, so changes never add up. The spoilt rows all
// expect 400, "invalid" and a wire fault; a case with any other answer has to be added by hand.
// The well-formed row comes first, and the book test relies on that to rename it.
std::vector<WireCase> spoiltCases(const std::string& method, const std::string& path, const Json& good,
                                  int goodStatus, const std::vector<Spoil>& spoils) {
  std::vector<WireCase> cases{{"well-formed", method, path, good.dump(), goodStatus, "", false}};
  for (const Spoil& spoil : spoils) {
    Json body = good;
    spoil.change(body);
    cases.push_back({spoil.name, method, path, body.dump(), 400, "invalid", true});
  }
  return cases;
}

// Moves a member to the end, so the members arrive in another order.
void moveLast(Json& object, const std::string& name) {
  // Taken as a copy, since the erase destroys the original. The move shows only because Json keeps
  // insertion order: {a, b, c} with a moved becomes {b, c, a}. The name must exist, or a null
  // member would be added.
  Json value = object[name];
  object.erase(name);
  object[name] = value;
}

TEST(LoopbackWireRoutes, PathsMethodsQueriesAndIdsOffTheWireAreRefused) {
  SyncRig rig;
  // Three rows answer 404 with the same word, but only two are faults: book9 fits the form and
  // simply does not exist, while "members" and "/v1/book" match no route. The 405 is for a known
  // path with the wrong method.
  expectAnswers(rig, {
      {"the device list", "GET", "/v1/books/book1/devices", "", 200, "", false},
      {"a path no request has", "GET", "/v1/books/book1/members", "", 404, "not_found", true},
      {"a path of no book", "GET", "/v1/book/book1/devices", "", 404, "not_found", true},
      {"an unknown book is no fault", "GET", "/v1/books/book9/devices", "", 404, "not_found", false},
      {"a method the path does not take", "POST", "/v1/books/book1/grants", "{}", 405, "method", true},
      {"a query on the device list", "GET", "/v1/books/book1/devices?after=5", "", 400, "invalid", true},
      {"a body on a GET", "GET", "/v1/books/book1/grants", "{}", 400, "invalid", true},
      {"a book id with a dot", "GET", "/v1/books/book.1/devices", "", 400, "invalid", true},
      {"an object id of 65 characters", "DELETE", "/v1/books/book1/objects/" + std::string(65, 'o'), "", 400,
       "invalid", true},
  });
}

TEST(LoopbackWireOps, PageSizesAndBodiesOffTheWireAreRefused) {
  SyncRig rig;
  // Page sizes run from 1 to 1024 inclusive, with 0 and 1025 tried just outside. An empty
  // bucket_id is refused and not read as a page without a bucket. The last row's body is
  // well-formed, so its query is what fails.
  expectAnswers(rig, {
      {"a page of 1024", "GET", "/v1/books/book1/ops?after=0&limit=1024", "", 200, "", false},
      {"a page of 1", "GET", "/v1/books/book1/ops?after=3&limit=1", "", 200, "", false},
      {"a page of 0", "GET", "/v1/books/book1/ops?after=0&limit=0", "", 400, "invalid", true},
      {"a page of 1025", "GET", "/v1/books/book1/ops?after=0&limit=1025", "", 400, "invalid", true},
      {"a page with a body", "GET", "/v1/books/book1/ops?after=0&limit=128", "{}", 400, "invalid", true},
      {"a bucket page of no id", "GET", "/v1/books/book1/ops?after=0&limit=128&bucket_id=", "", 400, "invalid", true},
      {"a batch with a query", "POST", "/v1/books/book1/ops?after=0", R"({"ops":[]})", 400, "invalid", true},
  });
}

TEST(LoopbackWireBooks, BookCreationsLeavesAndDeletionsOffTheWireAreRefused) {
  SyncRig rig;
  // Member order is part of the form: the same members with book_id moved to the end are refused.
  // A member added here must therefore go in at its place on the wire.
  const Json book{{"book_id", "book2"}, {"protocol", "voma-sync/1"}, {"kind", "human"},
                  {"sign_pubkey", rig.device.signPub}, {"enc_pubkey", rig.device.encPub}};
  // The creation's well-formed case needs the token, which the transport sends only when asked.
  SyncSendOptions create{false, Bytes(), std::string("create-token")};
  const std::string text = book.dump();
  create.body = Bytes(text.begin(), text.end());
  EXPECT_EQ(rig.send("POST", "/v1/books", create).status, 201);
  // The good row expects 403 because the table sends no token: the body is right in form, so the
  // refusal is no wire fault.
  std::vector<WireCase> cases = spoiltCases("POST", "/v1/books", book, 403,
      {{"members in another order", [](Json& b) { moveLast(b, "book_id"); }},
       {"a member of its own", [](Json& b) { b["name"] = "Home"; }},
       {"no enc_pubkey", [](Json& b) { b.erase("enc_pubkey"); }},
       {"another protocol", [](Json& b) { b["protocol"] = "voma-sync/2"; }},
       {"a plugin book", [](Json& b) { b["kind"] = "plugin"; }},
       {"a book id with a slash", [](Json& b) { b["book_id"] = "a/b"; }},
       {"a signing key of 31 bytes", [](Json& b) { b["sign_pubkey"] = fakeBase64(31); }}});
  cases.front().name = "a creation without the token";
  // spoiltCases leaves the good row's word empty, which would skip the check of the error word.
  cases.front().word = "forbidden";
  cases.push_back({"a leave naming no successor", "POST", "/v1/books/book1/leave", R"({})", 400, "invalid", true});
  cases.push_back({"a successor with a blank", "POST", "/v1/books/book1/leave", R"({"successor":"d 1"})", 400,
                   "invalid", true});
  cases.push_back({"a successor as a number", "POST", "/v1/books/book1/leave", R"({"successor":7})", 400, "invalid",
                   true});
  cases.push_back({"a deletion with a body", "DELETE", "/v1/books/book1", "{}", 400, "invalid", true});
  // A leave without a successor says so with an empty string; leaving the member out is refused
  // above. It stands last, so no request follows the accepted leave.
  cases.push_back({"a leave with no successor", "POST", "/v1/books/book1/leave", R"({"successor":""})", 204, "",
                   false});
  expectAnswers(rig, cases);
}

// Registrations: a device's own first buckets, its own registration as an owner
// or manager, and an administrator's registration of another device.
Json bucketRows(const std::vector<std::pair<std::string, std::string>>& buckets) {
  // The three lists are created in the order the wire wants, and each bucket adds one row to every
  // list, so buckets, grants and wraps always name the same ids.
  Json rows{{"buckets", Json::array()}, {"grants", Json::array()}, {"wrapped_keys", Json::array()}};
  for (const auto& [id, type] : buckets) {
    rows["buckets"].push_back({{"bucket_id", id}, {"type", type}});
    // Only grants carry an epoch. A wrap row given one is refused in the table below.
    rows["grants"].push_back({{"bucket_id", id}, {"cap", "write"}, {"epoch", 1}});
    rows["wrapped_keys"].push_back({{"bucket_id", id}, {"ciphertext", keyWrap()}});
  }
  return rows;
}

Json withRows(Json head, const Json& rows) {
  // New members land behind those of the head, so the order of nested calls decides the order on
  // the wire. A name present in both keeps its place and takes the new value.
  for (const auto& [name, value] : rows.items()) head[name] = value;
  return head;
}

TEST(LoopbackWireDevices, RegistrationsOffTheWireAreRefused) {
  SyncRig rig;
  const Json rows = bucketRows({{"header", "header"}, {"acc-1", "account"}});
  const Json keys{{"kind", "human"}, {"sign_pubkey", rig.device.signPub}, {"enc_pubkey", rig.device.encPub}};
  // First form: the keys, a book cap of admin and the bucket rows, with no access block and no
  // member id.
  const Json first = withRows(withRows(keys, Json{{"book_cap", "admin"}}), rows);
  // Second form: the device registers itself with an access block of mode inherit, followed by its
  // member id. The inner call puts both before the bucket rows.
  const Json own = withRows(withRows(keys, Json{{"book_cap", "admin"},
                                                {"account_access", {{"mode", "inherit"}, {"cap", "write"},
                                                                    {"all_accounts", true}, {"account_ids", Json::array()}}},
                                                {"member_id", "m-1"}}),
                            rows);
  // Third form: the signing device registers another one, with that device's keys. Here the access
  // block is a replace with a version and a sorted list of accounts, and pending_docs has to be
  // there too.
  const Json other = withRows(
      Json{{"kind", "human"}, {"sign_pubkey", publicKey()}, {"enc_pubkey", publicKey()}, {"book_cap", "write"},
           {"member_id", "m-2"},
           {"account_access",
            {{"mode", "replace"}, {"version", 0}, {"all_accounts", false}, {"cap", "read"}, {"account_ids", {"acc-1"}}}},
           {"pending_docs", Json::array({{{"bucket_id", "doc-1"}, {"cap", "read"}}})}},
      bucketRows({{"header", "header"}}));
  // The first two forms go to the signing device's own path, the third to the path of another
  // device.
  const std::string self = "/v1/books/book1/devices/" + rig.device.id;
  const std::string another = "/v1/books/book1/devices/d-other";
  // Row 0 is the header and row 1 is acc-1. Renaming the second grant to acc-2 keeps two grants
  // but leaves acc-1 without one, so the lists no longer cover the same buckets.
  std::vector<WireCase> cases = spoiltCases("PUT", self, first, 200,
      {{"first buckets asking write", [](Json& b) { b["book_cap"] = "write"; }},
       {"rows in another order", [](Json& b) { moveLast(b, "buckets"); }},
       {"no wrapped keys", [](Json& b) { b.erase("wrapped_keys"); }},
       {"a grant of epoch 0", [](Json& b) { b["grants"][0]["epoch"] = 0; }},
       {"a grant of cap admin", [](Json& b) { b["grants"][0]["cap"] = "admin"; }},
       {"a bucket of an unknown type", [](Json& b) { b["buckets"][1]["type"] = "ledger"; }},
       {"a wrap of 60 bytes", [](Json& b) { b["wrapped_keys"][0]["ciphertext"] = fakeBase64(60); }},
       {"grants of other buckets", [](Json& b) { b["grants"][1]["bucket_id"] = "acc-2"; }},
       {"a wrap row with a member of its own", [](Json& b) { b["wrapped_keys"][0]["epoch"] = 1; }}});
  // moveLast carries account_access behind wrapped_keys, which leaves member_id ahead of it. An
  // admin's own access must inherit, write and reach every account.
  const std::vector<WireCase> owns = spoiltCases("PUT", self, own, 200,
      {{"own access as replace", [](Json& b) { b["account_access"]["mode"] = "replace"; }},
       {"own access asking read", [](Json& b) { b["account_access"]["cap"] = "read"; }},
       {"an admin not reaching every account", [](Json& b) { b["account_access"]["all_accounts"] = false; }},
       {"member id before the access", [](Json& b) { moveLast(b, "account_access"); }},
       {"an empty member id", [](Json& b) { b["member_id"] = ""; }}});
  // The replace mode refused for a device's own access is the right one here, though only with a
  // version of 0 or more. Account ids must strictly ascend, so both the swapped pair and the
  // repeated id fail.
  const std::vector<WireCase> others = spoiltCases("PUT", another, other, 200,
      {{"no pending docs", [](Json& b) { b.erase("pending_docs"); }},
       {"a replace without its version", [](Json& b) { b["account_access"].erase("version"); }},
       {"a version below 0", [](Json& b) { b["account_access"]["version"] = -1; }},
       {"account ids unsorted", [](Json& b) { b["account_access"]["account_ids"] = {"acc-2", "acc-1"}; }},
       {"an account id twice", [](Json& b) { b["account_access"]["account_ids"] = {"acc-1", "acc-1"}; }},
       {"an unknown access mode", [](Json& b) { b["account_access"]["mode"] = "merge"; }},
       {"a book cap of member", [](Json& b) { b["book_cap"] = "member"; }},
       {"a pending doc of cap none", [](Json& b) { b["pending_docs"][0]["cap"] = "none"; }},
       {"a kind of robot", [](Json& b) { b["kind"] = "robot"; }}});
  cases.insert(cases.end(), owns.begin(), owns.end());
  cases.insert(cases.end(), others.begin(), others.end());
  expectAnswers(rig, cases);
}

TEST(LoopbackWireKeys, KeyRequestsInvitesAndBucketsOffTheWireAreRefused) {
  SyncRig rig;
  const std::string keysPath = "/v1/books/book1/bucket-key-requests";
  // Each answer names the device, the bucket, the device's public key, the epoch and the wrapped
  // key. The list needs at least one answer, as the first spoil shows.
  const Json answers{{"keys", Json::array({{{"device_id", "d-2"}, {"bucket_id", "acc-1"}, {"enc_pubkey", publicKey()},
                                            {"epoch", 1}, {"ciphertext", keyWrap()}}})}};
  std::vector<WireCase> cases = spoiltCases("PUT", keysPath, answers, 200,
      {{"no answers", [](Json& b) { b["keys"] = Json::array(); }},
       {"an answer of epoch 0", [](Json& b) { b["keys"][0]["epoch"] = 0; }},
       {"an answer without ciphertext", [](Json& b) { b["keys"][0].erase("ciphertext"); }},
       {"answers under another name", [](Json& b) { b = Json{{"answers", b["keys"]}}; }}});
  // Empty cursors ask for the first page. Both must be present, bucket before device, even when
  // they have no value.
  cases.push_back({"a first page", "GET", keysPath + "?after_bucket=&after_device=", "", 200, "", false});
  cases.push_back({"a later page", "GET", keysPath + "?after_bucket=acc-1&after_device=d-2", "", 200, "", false});
  cases.push_back({"the pending documents probe", "GET", "/v1/books/book1/doc-key-requests", "", 200, "", false});
  cases.push_back({"a page without its device cursor", "GET", keysPath + "?after_bucket=", "", 400, "invalid", true});
  cases.push_back({"cursors in another order", "GET", keysPath + "?after_device=&after_bucket=", "", 400, "invalid",
                   true});
  cases.push_back({"a page without cursors", "GET", keysPath, "", 400, "invalid", true});

  // The role is refused beside the package because the invite's body has no such member; packages
  // carry the role inside. The code needs more than 7 characters, and a lifetime of 600 is refused
  // where 900 passes.
  const Json invite{{"auth_code", "ABCDEFGH"}, {"package", fakeBase64(120)}, {"device_id", "d-2"}, {"ttl_seconds", 900}};
  const std::vector<WireCase> invites = spoiltCases("POST", "/v1/books/book1/invites", invite, 201,
      {{"an auth code of 7", [](Json& b) { b["auth_code"] = "ABCDEFG"; }},
       {"a lifetime of 600", [](Json& b) { b["ttl_seconds"] = 600; }},
       {"a package of no sealed size", [](Json& b) { b["package"] = fakeBase64(12); }},
       {"a device id with a dot", [](Json& b) { b["device_id"] = "d.2"; }},
       {"the role in the clear", [](Json& b) { b["role"] = "member"; }}});
  cases.insert(cases.end(), invites.begin(), invites.end());

  // Grants to devices and to members must both be write, and a wrap may only name a device that
  // has a grant. Ids ending in "|admin" are refused as devices, which is why docGrantRows drops
  // them.
  const Json bucket{{"bucket_id", "doc-1"},
                    {"grants", Json::array({{{"device_id", rig.device.id}, {"cap", "write"}}})},
                    {"wrapped_keys", Json::array({{{"device_id", rig.device.id}, {"ciphertext", keyWrap()}}})},
                    {"member_grants", Json::array({{{"member_id", "m-1"}, {"cap", "write"}}})}};
  const std::vector<WireCase> buckets = spoiltCases("POST", "/v1/books/book1/buckets", bucket, 200,
      {{"a device grant of read", [](Json& b) { b["grants"][0]["cap"] = "read"; }},
       {"a member grant of read", [](Json& b) { b["member_grants"][0]["cap"] = "read"; }},
       {"no member grants", [](Json& b) { b.erase("member_grants"); }},
       {"a wrap for a device without a grant", [](Json& b) { b["wrapped_keys"][0]["device_id"] = "d-2"; }},
       {"an admin entry as a device", [](Json& b) { b["grants"][0]["device_id"] = "d-1|admin"; }}});
  cases.insert(cases.end(), buckets.begin(), buckets.end());
  // Depends on doc-1 having been created by the first row of the bucket table, so these rows must
  // stay behind it. doc-9 was never created, and its seal is a plain 404.
  cases.push_back({"a seal", "POST", "/v1/books/book1/buckets/doc-1/seal", "{}", 200, "", false});
  cases.push_back({"a seal of no bucket is no fault", "POST", "/v1/books/book1/buckets/doc-9/seal", "{}", 404,
                   "not_found", false});
  // "{ }" parses to the same empty object as "{}", but the body is held to the exact text.
  cases.push_back({"a seal with a spaced body", "POST", "/v1/books/book1/buckets/doc-1/seal", "{ }", 400, "invalid",
                   true});
  cases.push_back({"a seal with members", "POST", "/v1/books/book1/buckets/doc-1/seal", R"({"cap":"read"})", 400,
                   "invalid", true});
  expectAnswers(rig, cases);
}

TEST(LoopbackWireObjects, ObjectsWakeupsAndToDoListsOffTheWireAreRefused) {
  SyncRig rig;
  // Gives this device write on acc-1, the bucket the uploads below name.
  rig.server.grant("book1", "acc-1", rig.device.id, "write");
  const std::string object = "/v1/books/book1/objects/file-1";
  const std::string todo = "/v1/books/book1/devices/" + rig.device.id + "/todo";
  // The rows act on one object in turn: uploaded, fetched, then deleted, so their order matters.
  // 29 bytes is the smallest upload accepted. At 28 the answer is 413 "too_large", the same as for
  // 8388673 bytes at the other end.
  std::vector<WireCase> cases{
      {"an upload of a sealed byte", "PUT", object + "?bucket_id=acc-1", std::string(29, 'x'), 201, "", false},
      {"an upload of a bare box", "PUT", object + "?bucket_id=acc-1", std::string(28, 'x'), 413, "too_large", true},
      {"an upload over the limit", "PUT", object + "?bucket_id=acc-1", std::string(8 * 1024 * 1024 + 65, 'x'), 413,
       "too_large", true},
      {"an upload naming no bucket", "PUT", object, std::string(40, 'x'), 400, "invalid", true},
      {"an upload naming a bucket twice", "PUT", object + "?bucket_id=acc-1&bucket_id=acc-1", std::string(40, 'x'),
       400, "invalid", true},
      {"a fetch", "GET", object, "", 200, "", false, true},
      {"a fetch labelled as text", "GET", object, "", 400, "invalid", true},
      {"a deletion", "DELETE", object, "", 204, "", false},
      {"the to-do list", "GET", todo, "", 200, "", false},
  };
  const Json wakeup{{"doc_id", "doc-1"}, {"devices", {rig.device.id}}, {"kind", "approval"}, {"todo", true}};
  const std::vector<WireCase> wakeups = spoiltCases("POST", "/v1/books/book1/wakeup", wakeup, 200,
      {{"33 devices", [](Json& b) { b["devices"] = Json(std::vector<std::string>(33, "d-2")); }},
       {"an empty kind", [](Json& b) { b["kind"] = ""; }},
       {"todo false", [](Json& b) { b["todo"] = false; }},
       {"the kind last", [](Json& b) { moveLast(b, "kind"); }},
       {"a device id with a blank", [](Json& b) { b["devices"] = {"d 2"}; }}});
  cases.insert(cases.end(), wakeups.begin(), wakeups.end());
  const Json keep{{"keep", {"doc-1"}}};
  // 1001 entries are too many, and ids must be strings. The renamed list keeps its content, so the
  // member's name alone is at fault.
  const std::vector<WireCase> keeps = spoiltCases("PUT", todo, keep, 200,
      {{"1001 documents", [](Json& b) { b["keep"] = Json(std::vector<std::string>(1001, "doc-1")); }},
       {"a document id as a number", [](Json& b) { b["keep"] = {1}; }},
       {"a keep list under another name", [](Json& b) { b = Json{{"docs", b["keep"]}}; }}});
  cases.insert(cases.end(), keeps.begin(), keeps.end());
  expectAnswers(rig, cases);
}

// ---- The framing every signed request shares, sent by hand so it can be spoilt.
struct HandRequest {
  // The defaults make up a well-formed request for the device list, so a case changes only the
  // part it is about.
  std::string method = "GET";
  std::string path = "/v1/books/book1/devices";
  std::string body;
  std::map<std::string, std::string> headers;  // on top of the signed ones; "" drops one
  std::string signedBody;                      // when it differs from the body sent
  // Whole seconds, read when the request is constructed. Each case constructs its own request, so
  // the time is current when it is sent.
  std::string timestamp = std::to_string(QDateTime::currentSecsSinceEpoch());
  std::string nonce;

  httplib::Headers build(const SyncRig& rig) {
    // Shared by all requests of the run, so no nonce is used twice. 26 zeros and six digits make
    // 32 characters, and starting at 100000 keeps the number at six digits.
    static int counter = 0;
    // Once chosen, the nonce stays, so a second build of the same request signs the same text. The
    // unpadded signature case needs that.
    if (nonce.empty()) nonce = "00000000000000000000000000" + std::to_string(100000 + counter++);
    // An empty signedBody means that the body itself is signed.
    const std::string signedText = signedBody.empty() ? body : signedBody;
    std::map<std::string, std::string> all{
        {"content-type", "application/json"},
        {"Authorization", "VomaDevice " + rig.device.id},
        {"X-Voma-Timestamp", timestamp},
        {"X-Voma-Nonce", nonce},
        {"X-Voma-Signature", syncSign(signedText, rig.device.signSeed, method, nonce, path, timestamp)},
    };
    // Applied after signing. Names must be spelled exactly as above, since the map tells upper
    // from lower case and would otherwise hold two entries for one header.
    for (const auto& [name, value] : headers) all[name] = value;
    httplib::Headers sent;
    for (const auto& [name, value] : all) {
      // An empty value, set by an override, leaves the header out altogether.
      if (!value.empty()) sent.emplace(name, value);
    }
    return sent;
  }

  int send(const SyncRig& rig) {
    httplib::SSLClient http("127.0.0.1", rig.server.port());
    http.enable_server_certificate_verification(false);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = build(rig);
    req.body = body;
    const auto result = http.send(req);
    // -1 means that no reply came, which no case expects, so a broken connection fails the test.
    return result ? result->status : -1;
  }
};

TEST(LoopbackWireFraming, SignedRequestsWithTheirHeadersOffTheWireAreRefused) {
  SyncRig rig;
  rig.server.expectWireFaults();
  struct Case {
    std::string name;
    std::function<void(HandRequest&)> spoil;
    int status;
    bool offWire;
  };
  // The 400 rows are all wire faults and the 401 rows are not: a 401 has the right form but a time
  // or signature that does not hold. Milliseconds are still digits, so that timestamp passes as
  // form and fails as a time. PATCH gets 400 here, where a POST to the grants path gets 405.
  const std::vector<Case> cases{
      {"well-formed", [](HandRequest&) {}, 200, false},
      {"no content type", [](HandRequest& r) { r.headers["content-type"] = ""; }, 400, true},
      {"a text content type", [](HandRequest& r) { r.headers["content-type"] = "text/plain"; }, 400, true},
      {"json with a charset", [](HandRequest& r) { r.headers["content-type"] = "application/json; charset=utf-8"; },
       400, true},
      {"a binary label on the device list",
       [](HandRequest& r) { r.headers["content-type"] = "application/octet-stream"; }, 400, true},
      {"a bearer token", [](HandRequest& r) { r.headers["Authorization"] = "Bearer d1"; }, 400, true},
      {"no timestamp", [](HandRequest& r) { r.headers["X-Voma-Timestamp"] = ""; }, 400, true},
      {"a timestamp in milliseconds", [](HandRequest& r) { r.timestamp += "000"; }, 401, false},
      {"a timestamp an hour old",
       [](HandRequest& r) { r.timestamp = std::to_string(QDateTime::currentSecsSinceEpoch() - 3600); }, 401, false},
      {"an upper-case nonce", [](HandRequest& r) { r.nonce = std::string(32, 'A'); }, 400, true},
      {"a nonce of 30 digits", [](HandRequest& r) { r.nonce = std::string(30, '1'); }, 400, true},
      {"an unpadded signature",
       [&](HandRequest& r) {
         // Building here fixes the nonce, so the signature taken now is the one that send would
         // compute. 64 bytes make 88 characters ending in "==", and cutting at the first "="
         // leaves 86.
         const std::string full = r.build(rig).find("X-Voma-Signature")->second;
         r.headers["X-Voma-Signature"] = full.substr(0, full.find('='));
       },
       400, true},
      {"a signature of other bytes", [](HandRequest& r) { r.headers["X-Voma-Signature"] = fakeBase64(64); }, 401,
       false},
      {"a body other than the one signed",
       [](HandRequest& r) {
         // Both bodies are well-formed leaves, so only the signature, made over the other one, can
         // be the reason for the 401.
         r.method = "POST";
         r.path = "/v1/books/book1/leave";
         r.body = R"({"successor":""})";
         r.signedBody = R"({"successor":"d-2"})";
       },
       401, false},
      {"a creation token on another request", [](HandRequest& r) { r.headers["X-Voma-Create-Token"] = "create-token"; },
       400, true},
      {"a method of its own", [](HandRequest& r) { r.method = "PATCH"; }, 400, true},
  };
  for (const Case& c : cases) {
    const std::size_t faultsBefore = rig.server.wireFaults().size();
    // A new request for each case, so headers, times and nonces changed by one never reach the
    // next.
    HandRequest request;
    c.spoil(request);
    EXPECT_EQ(request.send(rig), c.status) << c.name;
    EXPECT_EQ(rig.server.wireFaults().size(), faultsBefore + (c.offWire ? 1 : 0)) << c.name;
  }
}

}  // namespace
}  // namespace voma
