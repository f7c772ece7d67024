#pragma once
// A sync server of our own for tests, speaking "voma-sync/1" over HTTPS on
// 127.0.0.1 with a certificate made at start-up (its pin is the hex SHA-256 of
// the leaf DER). It checks what a real server checks: the device signature on
// every request but "GET /v1/cloud" (401 "unauthorized"), that a device belongs to
// the book, that it may write a bucket. It keeps books, devices, buckets, grants,
// wrapped keys, ops with a book-wide sequence, objects and to-do lists in memory.
// Every request is first held to its form on the wire (loopback_wire_routes.h):
// one off it is refused and told to the wire-fault watcher.
// Fault switches make it misbehave the ways the client must survive.
// Nothing of it ships: only test programs and benchmarks link it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace voma::test {

enum class SyncFault {
  none,
  stallBeforeHeaders,  // the handler waits until the server goes
  stallMidBody,        // headers and a first chunk, then nothing until the server goes
  slowBody,            // a small chunk every slowInterval, slowChunks of them
  dropConnection,      // headers, then the connection closes
  longBody,            // a well-formed reply of 8 MiB in chunks of 64 KiB
  hugeLength,          // headers declaring a terabyte of body, then nothing until the server goes
  closeUnanswered,     // the connection closes before a byte of the reply
  redirect,            // 302 with a Location on this server
  plainTextError,      // 400 with a text/plain body
  emptyUnavailable,    // 503 with an empty body
};

// How a pulled operation is spoilt on its way out (the pull's fault switches).
enum class OpMalformation {
  emptyBucket,        // "bucket_id": ""
  missingSeq,         // no "seq"
  garbageCiphertext,  // Base64 of bytes that are no sealed box
};

struct SyncServerOptions {
  // The server presents a certificate other than the one its pin() names.
  bool foreignCertificate = false;
  std::string createToken = "create-token";
};

struct ServerDevice {
  std::string id;
  std::string kind;
  std::string signPub;  // base64
  std::string encPub;   // base64
  std::string bookCap;  // "admin", "sub-admin", "write" or "read"
};

// Told of every request any loopback server refuses for its form, unless that
// server expects such requests. Test programs make it fail the running test, so
// that a client straying from the wire is caught wherever it talks to the server.
void watchWireFaults(std::function<void(const std::string&)> watcher);

class LoopbackSyncServer {
 public:
  explicit LoopbackSyncServer(SyncServerOptions options = {});
  ~LoopbackSyncServer();
  LoopbackSyncServer(const LoopbackSyncServer&) = delete;
  LoopbackSyncServer& operator=(const LoopbackSyncServer&) = delete;

  std::string address() const;  // "https://127.0.0.1:<port>"
  std::string pin() const;      // hex SHA-256 of the certificate the clients should trust
  int port() const;

  void setFault(SyncFault fault);
  // The fault hits only requests whose method, a space and path begin with this
  // ("POST /v1/books/b1/ops"); empty: every request.
  void setFaultTarget(std::string methodAndPath);
  // Drops requests at random, `percent` of them, seeded: half before they are
  // handled, half after (the effect kept, the reply lost). 0 stops it.
  void dropAtRandom(unsigned seed, int percent);
  int droppedAtRandom() const;
  void setSlowBody(int chunks, std::chrono::milliseconds interval);

  // Puts a book with its first device (an admin, owner of the book) in place, as a
  // created book would be.
  void addBook(const std::string& bookId, const ServerDevice& owner);
  void addDevice(const std::string& bookId, const ServerDevice& device);
  // A bucket of the book and a grant of it ("read" or "write") to a device.
  void grant(const std::string& bookId, const std::string& bucketId, const std::string& deviceId,
             const std::string& cap);

  // Book keys: "GET /v1/cloud", grants, key requests, device removal, leaving and
  // deleting a book.
  void setCloudReply(int status, std::string body);
  void setWrappedKey(const std::string& bookId, const std::string& bucketId, const std::string& deviceId,
                     const std::string& wrap);
  // A registration that lists the catalog bucket is answered 400.
  void setRefuseCatalog(bool refuse);
  // Only the older "doc-key-requests" path answers key requests.
  void setDocKeyRequestsOnly(bool only);
  // A device's request for a bucket's key; the epoch is left out when none.
  void addKeyRequest(const std::string& bookId, const std::string& deviceId, const std::string& bucketId,
                     const std::string& encPub, std::optional<long long> epoch);
  int keyRequestPages(const std::string& bookId) const;
  int registrations(const std::string& bookId) const;
  std::optional<std::string> wrappedKey(const std::string& bookId, const std::string& bucketId,
                                        const std::string& deviceId) const;
  std::optional<std::string> grantOf(const std::string& bookId, const std::string& bucketId,
                                     const std::string& deviceId) const;
  bool hasDevice(const std::string& bookId, const std::string& deviceId) const;
  bool hasBook(const std::string& bookId) const;
  // The successor named when the device left the book.
  std::optional<std::string> successorLeft(const std::string& bookId, const std::string& deviceId) const;

  // What arrived, for the tests to look at.
  int requests() const;
  // The time the handlers took over every request so far: work done in the
  // server's thread that a client waits for, no part of the client's own.
  std::chrono::milliseconds handlingTime() const;
  int unauthorized() const;
  // Requests that came again with a nonce seen before: a client re-sending one.
  int repeatedNonces() const;
  // Requests refused because their form is not the wire's, each with what was wrong.
  std::vector<std::string> wireFaults() const;
  // The test sends requests off the wire's form on purpose: the watcher is not told.
  void expectWireFaults();
  // Distinct client connections (by remote port) that carried requests.
  int connections() const;
  std::optional<std::vector<unsigned char>> object(const std::string& bookId, const std::string& objectId) const;
  std::vector<std::string> todoOf(const std::string& bookId, const std::string& deviceId) const;
  // Bodies of the wake-ups posted, in order.
  std::vector<std::string> wakeups(const std::string& bookId) const;

  // The push's view: requests as they arrived, batch sizes, refusals on demand.
  struct Received {
    std::string method;
    std::string path;
    std::string body;
  };
  std::vector<Received> received() const;
  // The number of operations in every "POST ops" of the book, refused ones too.
  std::vector<int> opsBatches(const std::string& bookId) const;
  // The stored operations of the book as (bucket, base64 sealed box), in sequence.
  std::vector<std::pair<std::string, std::string>> storedOps(const std::string& bookId) const;
  // Batches with more operations than this are refused with 413 "too_large" (0: no cap).
  void capOpsBatch(int limit);
  // Batches holding an operation of the bucket are refused with 403 and the word;
  // an empty word lifts the refusal.
  void refuseBucket(const std::string& bookId, const std::string& bucketId, const std::string& word);
  // Takes the device off the book; its requests for the book's grants then answer 404.
  void removeDevice(const std::string& bookId, const std::string& deviceId);
  // Pull: operations put in place as another device would have pushed them (the
  // ciphertext is Base64 of a sealed box); the new seq.
  std::int64_t putOp(const std::string& bookId, const std::string& bucketId, const std::string& ciphertext,
                     const std::string& writer = "peer-device");
  void malformOp(const std::string& bookId, std::int64_t seq, OpMalformation how);
  // Ops pages also carry operations of buckets the reader was never granted.
  void showUngrantedOps(bool on);
  // A GET of ops asking for more than this many answers 413.
  void setPageCap(std::int64_t cap);
  // The targets of every GET of ops, in order.
  std::vector<std::string> opsQueries() const;
  // The GETs of ops answered so far and the time spent making their replies (from
  // the request read to the reply's text made, without sending it).
  struct Serving {
    int pages = 0;
    std::chrono::nanoseconds time{0};
  };
  Serving opsPagesServed() const;

  // ---- Member access, invites and document buckets.
  // What "GET grants" says of account keys: 2 (the server keeps them) or 0.
  void setAccountKeyProtocol(int protocol);
  // Registrations of other devices answer "acl_epoch", raised by `step` each time
  // (0: no epoch in the reply); `bumpAclEpoch` is another device's change.
  void setAclEpochStep(int step);
  void bumpAclEpoch(const std::string& bookId, int by);
  // Registrations answer "account_grants": the account ids the body names, with its cap.
  void setAnswerAccountGrants(bool on);
  // The bodies of the registrations of a device, in order.
  std::vector<std::string> registrationsOf(const std::string& bookId, const std::string& deviceId) const;
  // Invites posted for the book: {"auth_code", "package", "device_id", "ttl_seconds"}.
  std::vector<std::string> invites(const std::string& bookId) const;
  // A raw entry of "packages" in the device's pending list (any JSON value).
  void addPendingPackage(const std::string& deviceId, const std::string& jsonValue);
  // Creating or sealing this bucket answers the status instead (0: lifts it).
  void setBucketReply(const std::string& bookId, const std::string& bucketId, int status);
  // The document bucket's creation body, and whether it is sealed.
  std::optional<std::string> bucketCreation(const std::string& bookId, const std::string& bucketId) const;
  int seals(const std::string& bookId, const std::string& bucketId) const;

  // ---- Attachment objects.
  // Storing the object answers the status with the word instead (0: lifts it).
  void refuseObject(const std::string& objectId, int status, const std::string& word);
  // Objects fetched are sent only after the delay (0: at once).
  void delayObjects(std::chrono::milliseconds delay);

  // ---- Object fetches.
  // Every fetch of an object answers the status with "unavailable" (0: lifts it).
  void refuseObjectFetches(int status);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace voma::test
