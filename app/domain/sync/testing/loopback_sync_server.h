#pragma once
// A sync server of our own for tests, speaking "voma-sync/1" over HTTPS on
// 127.0.0.1 with a certificate made at start-up (its pin is the hex SHA-256 of
// the leaf DER). It checks what a real server checks: the device signature on
// every request but "GET /v1/cloud" (401 "unauthorized"), that a device belongs to
// the book, that it may write a bucket. It keeps books, devices, buckets, grants,
// wrapped keys, ops with a book-wide sequence, objects and to-do lists in memory.
// Fault switches make it misbehave the ways the client must survive.
// Nothing of it ships: only test programs and benchmarks link it.
#include <chrono>
#include <cstdint>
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
  std::string bookCap;  // "admin" or "member"
};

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
  void setSlowBody(int chunks, std::chrono::milliseconds interval);

  // Puts a book with its first device (an admin, owner of the book) in place, as a
  // created book would be.
  void addBook(const std::string& bookId, const ServerDevice& owner);
  void addDevice(const std::string& bookId, const ServerDevice& device);
  // A bucket of the book and a grant of it ("read" or "write") to a device.
  void grant(const std::string& bookId, const std::string& bucketId, const std::string& deviceId,
             const std::string& cap);

  // What arrived, for the tests to look at.
  int requests() const;
  int unauthorized() const;
  // Distinct client connections (by remote port) that carried requests.
  int connections() const;
  std::optional<std::vector<unsigned char>> object(const std::string& bookId, const std::string& objectId) const;
  std::vector<std::string> todoOf(const std::string& bookId, const std::string& deviceId) const;
  // Bodies of the wake-ups posted, in order.
  std::vector<std::string> wakeups(const std::string& bookId) const;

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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace voma::test
