#include "domain/sync/testing/loopback_sync_server.h"

#include <httplib.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <ranges>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/json_text.h"
#include "domain/common/sha256.h"
#include "domain/sync/testing/loopback_certificate.h"
#include "domain/sync/testing/loopback_wire_checks.h"
#include "domain/sync/testing/loopback_wire_routes.h"
#include "domain/tests/loopback_server.h"

namespace voma::test {
namespace {

using Request = httplib::Request;
using Response = httplib::Response;

// Applies in both directions and is inclusive: a timestamp 300 seconds off passes, 301 does not.
constexpr std::int64_t kClockSkewSeconds = 300;
// A type the server never compresses: a compressor would hold chunks back.
constexpr const char* kUncompressed = "application/octet-stream";

void answer(Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void error(Response& res, int status, const std::string& word) { answer(res, status, Json{{"error", word}}); }

// Empty pieces are dropped, so "/v1/books//b1/" gives v1, books, b1, and route can go by the
// number of parts.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string upper(std::string text) {
  // The cast matters: toupper is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The text the device signed, rebuilt from what arrived on the wire.
std::string canonicalOf(const Request& req) {
  // Six lines with no newline at the end. The target includes the query, so a changed parameter
  // breaks the signature just as a changed body does through its hash. Client and server must
  // build this text byte for byte alike.
  return "voma-sync/1\n" + req.get_header_value("X-Voma-Timestamp") + "\n" + req.get_header_value("X-Voma-Nonce") +
         "\n" + upper(req.method) + "\n" + req.target + "\n" + sha256Hex(req.body);
}

bool signatureOk(const Request& req, const std::string& signPub) {
  const std::optional<std::string> key = base64Decode(signPub);
  const std::optional<std::string> signature = base64Decode(req.get_header_value("X-Voma-Signature"));
  // libsodium reads a fixed 32 bytes of key and 64 of signature whatever the strings hold, so the
  // lengths have to be settled before the call.
  if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || !signature || signature->size() != crypto_sign_BYTES) {
    return false;
  }
  const std::string canonical = canonicalOf(req);
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                     reinterpret_cast<const unsigned char*>(canonical.data()), canonical.size(),
                                     reinterpret_cast<const unsigned char*>(key->data())) == 0;
}

bool timestampFresh(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long seconds = std::stoll(text, &used);
    // stoll stops at the first character that is no digit, so "1700x" would pass as 1700 without
    // this. Empty, non-numeric and out-of-range text makes it throw, which the handler below turns
    // into a refusal.
    if (used != text.size()) return false;
    return std::llabs(seconds - static_cast<long long>(std::time(nullptr))) <= kClockSkewSeconds;
  } catch (const std::exception&) {
    return false;
  }
}

// One to 64 letters, digits, underscores or hyphens. The '|' that joins device and nonce, or book
// and device, into one key cannot occur in such an id, so the joined text splits in only one way.
bool isWireId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

// Shared by the servers of the whole process and separate from each server's own mutex. refuseWire
// takes it while the server's mutex is held, so the order is server first, watcher second.
std::mutex watcherMutex;

// Made on first use: test programs set it while their globals are made.
std::function<void(const std::string&)>& wireWatcher() {
  static std::function<void(const std::string&)> watcher;
  return watcher;
}

// Runs the watcher with watcherMutex held, and refuseWire calls this under the server's mutex too.
// A watcher that calls watchWireFaults or a method of that server which locks would therefore
// deadlock.
void tellWireWatcher(const std::string& what) {
  std::lock_guard lock(watcherMutex);
  if (wireWatcher()) wireWatcher()(what);
}

struct ServerOp {
  std::int64_t seq = 0;  // book-wide, from 1
  std::string bucket;
  std::string ciphertext;  // base64 of the sealed box, as pushed
  std::string writer;
};

// What the server knows of one book. Grants and wrapped keys are keyed by bucket first, so what
// concerns one device has to be gathered across the buckets, as grantsOf does.
struct ServerBook {
  std::string owner;
  std::map<std::string, ServerDevice> devices;
  std::map<std::string, std::map<std::string, std::string>> grants;        // bucket -> device -> cap
  std::map<std::string, std::map<std::string, std::string>> wrappedKeys;   // bucket -> device -> wrap
  // Bucket to type, as named by registrations or set to "doc" by createBucket. grantAccountAccess
  // uses it to tell account buckets from the others.
  std::map<std::string, std::string> bucketTypes;
  // Append-only, with the operation of sequence n at index n - 1. New numbers come from the size
  // and pullOps searches by order, so removing or moving an entry would break both.
  std::vector<ServerOp> ops;
  std::map<std::string, std::pair<std::string, std::vector<unsigned char>>> objects;  // id -> (bucket, bytes)
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> todo;       // device -> (doc, kind)
  // The wakeup bodies as they arrived, oldest first.
  std::vector<std::string> wakeups;
};

}  // namespace

// The server's state and request handling. A field set by a test or changed by a request is meant
// to be used under `mutex`; methods called from route already have it, while handle, rollDrop,
// answerCloud and the two wait methods take it themselves.
struct LoopbackSyncServer::Impl {
  LoopbackCertificate presented = makeLoopbackCertificate();
  std::optional<LoopbackCertificate> named;  // the foreign case: the pin names another certificate
  std::unique_ptr<httplib::SSLServer> http;
  // Optional because it can only be built once `http` exists and has its routes, and because the
  // destructor has to end it while the rest of this state still stands.
  std::optional<LoopbackServer> running;
  SyncServerOptions options;

  mutable std::mutex mutex;
  std::condition_variable wake;
  // Set once, by the destructor. It ends the waits of stalled and slow replies.
  bool released = false;
  SyncFault fault = SyncFault::none;
  // A prefix of the method and path, such as "GET /v1/books". Empty, as at the start, it matches
  // every request.
  std::string faultTarget;
  // Random drops: a request is dropped with this chance in percent, before it is
  // handled or after (its effect kept, its reply lost), by a seeded generator.
  int dropPercent = 0;
  std::mt19937 dropDice;
  int dropped = 0;
  int slowChunks = 5;
  std::chrono::milliseconds slowInterval{50};
  std::map<std::string, ServerBook> books;
  // One table for the whole server, not one per book: a device signs with the same key in each of
  // its books, and authenticate can find the key before the book is known.
  std::map<std::string, std::string> signKeys;  // device -> sign public key
  // Device and nonce of requests whose signature was good. Entries stay for the server's lifetime,
  // so a replay is refused however late it comes.
  std::set<std::string> nonces;
  std::set<std::string> noncesArrived;  // every request's, answered or not
  int repeatedNonces = 0;
  // Client ports seen, as a measure of how many connections were opened; requests on a kept-alive
  // connection share one port and count once.
  std::set<int> ports;
  int requests = 0;
  int unauthorized = 0;
  LoopbackSyncServer::Serving pagesServed;
  std::chrono::nanoseconds handling{0};

  // Call it without the mutex held, since it locks it. The wait gives the mutex up again, so other
  // requests go on while this one stalls.
  void waitReleased() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return released; });
  }

  // True means the server is going away and false that the time has passed, so callers break off
  // on true and carry on with their reply on false.
  bool waitReleasedFor(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex);
    return wake.wait_for(lock, time, [this] { return released; });
  }

  void handle(const Request& req, Response& res) {
    SyncFault now;
    {
      // Counts the request before anything can drop or refuse it, and reads the fault once, so a
      // later setFault does not change what happens to a request already here.
      std::lock_guard lock(mutex);
      ++requests;
      ports.insert(req.remote_port);
      const std::string nonce = req.get_header_value("X-Voma-Nonce");
      if (!nonce.empty() && !noncesArrived.insert(nonce).second) ++repeatedNonces;
      now = (req.method + " " + req.path).starts_with(faultTarget) ? fault : SyncFault::none;
    }
    // Handled apart from misbehave because it needs the request's client port rather than the
    // response.
    if (now == SyncFault::closeUnanswered) return closeUnanswered(req);
    if (now != SyncFault::none) return misbehave(now, res);
    const int drop = rollDrop();
    if (drop == 1) return misbehave(SyncFault::dropConnection, res);
    const auto start = std::chrono::steady_clock::now();
    handleRequest(req, res);
    {
      // The span includes waiting for the mutex inside handleRequest. Requests handled side by
      // side each add their own span, so the sum can exceed the time on the clock.
      const auto spent = std::chrono::steady_clock::now() - start;
      std::lock_guard lock(mutex);
      handling += spent;
      if (req.method == "GET" && req.path.ends_with("/ops")) {
        ++pagesServed.pages;
        pagesServed.time += spent;
      }
    }
    if (drop == 2) {
      // The request has taken effect by now. Its body is emptied so that the provider set next,
      // which breaks off at once, stands in its place and the client cannot tell whether the
      // request was done.
      res.body.clear();
      misbehave(SyncFault::dropConnection, res);
    }
  }

  // Ends the request's connection before any reply: the server's end of it is
  // shut and swapped for a socket that was never connected, so that what the
  // server still writes fails quietly instead of raising SIGPIPE.
  void closeUnanswered(const Request& req) {
    const int fd = connectionOf(req.remote_port);
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    // The blank socket takes over the same descriptor number instead of the number being closed
    // here: the HTTP server still holds it and will close it, and a freed number could by then
    // belong to another connection.
    const int blank = ::socket(AF_INET, SOCK_STREAM, 0);
    if (blank < 0) return;
    ::dup2(blank, fd);
    ::close(blank);
  }

  // The server's socket of the connection from the client's port.
  int connectionOf(int remotePort) const {
    const int serverPort = running->port();
    // Lists the process's own open descriptors, which needs Linux's /proc; this finds the socket
    // without any help from the HTTP library.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      const int fd = std::atoi(entry.path().filename().c_str());
      sockaddr_in local{};
      sockaddr_in peer{};
      socklen_t localSize = sizeof local;
      socklen_t peerSize = sizeof peer;
      // Fails for files and pipes, which are skipped, as are sockets that are not IPv4.
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET) {
        continue;
      }
      // The listening socket has no peer, so it drops out here.
      if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
      // Both ports have to match because the client may live in the same process. With the server
      // on 8443 and the client on 50001, the server's end is local 8443 and peer 50001, and the
      // client's end the reverse.
      if (ntohs(local.sin_port) == serverPort && ntohs(peer.sin_port) == remotePort) return fd;
    }
    return -1;
  }

  // 0: keep the request; 1: drop it before handling; 2: drop its reply.
  int rollDrop() {
    std::lock_guard lock(mutex);
    if (dropPercent <= 0) return 0;
    // One roll out of 200 settles both whether and how to drop. At 10 percent the rolls 0 to 19
    // drop, which is 20 in 200; the even ones drop before handling and the odd ones after, half
    // each. At 100 percent every roll drops.
    std::uniform_int_distribution<int> percent(0, 199);
    const int roll = percent(dropDice);
    if (roll >= 2 * dropPercent) return 0;
    ++dropped;
    return roll % 2 == 0 ? 1 : 2;
  }

  void handleRequest(const Request& req, Response& res) {
    // Stands before the lock below because answerCloud takes the mutex itself, and it cannot be
    // locked twice by one thread.
    if (req.method == "GET" && req.path == "/v1/cloud") return answerCloud(req, res);
    // The reachability probe asks the address itself, unsigned: any answer will do.
    if (!req.path.starts_with("/v1/") && !req.has_header("Authorization")) return error(res, 404, "not_found");
    // Held until the reply is composed, so signed requests are checked and handled one at a time
    // and each sees the whole effect of the one before.
    std::lock_guard lock(mutex);
    if (const std::optional<std::string> framing = signedFramingFault(req)) {
      res.set_header("Connection", "close");  // a body the server did not read may follow
      return refuseWire(res, *framing);
    }
    const std::optional<std::string> device = authenticate(req);
    if (!device) {
      ++unauthorized;
      return error(res, 401, "unauthorized");
    }
    // Refers to the request's text and parses it at most once, for both requestFault and the
    // operation handlers.
    const JsonBody body(req.body);
    // Comes after authentication because the check needs the signing device. A request refused
    // here does not reach route and so is missing from received().
    if (const std::optional<WireRefusal> refusal = requestFault(req, *device, body)) return refuseWire(res, *refusal);
    route(req, res, *device, body);
  }

  // A request off the wire's form: refused, and kept for the tests to name.
  std::vector<std::string> wireFaults;
  void refuseWire(Response& res, const std::string& what) { refuseWire(res, WireRefusal{400, "invalid", what}); }
  // Silences only the watcher; the faults are still recorded and the requests still refused.
  bool wireFaultsExpected = false;
  void refuseWire(Response& res, const WireRefusal& refusal) {
    wireFaults.push_back(refusal.what);
    if (!wireFaultsExpected) tellWireWatcher(refusal.what);
    error(res, refusal.status, refusal.word);
  }

  // The signing device when the request carries a valid, fresh, unreplayed signature.
  std::optional<std::string> authenticate(const Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "VomaDevice ";
    if (auth.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string device = auth.substr(prefix.size());
    // The cheap checks come first: a malformed id or stale time is turned away before any key is
    // looked up.
    if (!isWireId(device) || !timestampFresh(req.get_header_value("X-Voma-Timestamp"))) return std::nullopt;
    std::string signPub;
    // A key already on record wins over one in the body, so a known device that creates a further
    // book has to sign with its recorded key.
    if (const auto known = signKeys.find(device); known != signKeys.end()) {
      signPub = known->second;
    } else if (req.method == "POST" && req.path == "/v1/books") {
      // A device the server has never seen signs its first book with the key it brings.
      const Json body = Json::parse(req.body, nullptr, false);
      if (body.is_object() && body.contains("sign_pubkey") && body["sign_pubkey"].is_string()) {
        signPub = body["sign_pubkey"].get<std::string>();
      }
    }
    // The signature is verified before the nonce is noted. The other way round, a badly signed
    // request would use up a nonce that the real device may still send.
    if (signPub.empty() || !signatureOk(req, signPub)) return std::nullopt;
    // insert() reports false when this device has used the nonce before, and the replay is
    // answered like any other failed authentication.
    if (!nonces.insert(device + "|" + req.get_header_value("X-Voma-Nonce")).second) return std::nullopt;
    return device;
  }

  // Sets up a faulty reply. Call it without the mutex: the first case waits right here and the
  // providers wait later, both through functions that lock it.
  void misbehave(SyncFault now, Response& res) {
    switch (now) {
      case SyncFault::stallBeforeHeaders:
        waitReleased();
        return error(res, 500, "gone");
      case SyncFault::stallMidBody:
        // The library calls the provider again and again with the count of bytes sent so far.
        // Offset 0 therefore means the first call, which writes an unfinished object; the next
        // call waits for shutdown, and returning false breaks the reply off.
        res.set_chunked_content_provider(kUncompressed, [this](std::size_t offset, httplib::DataSink& sink) {
          if (offset == 0) return sink.write("{\"docs\":", 8);
          waitReleased();
          return false;
        });
        return;
      case SyncFault::slowBody: {
        // Held through a shared pointer so that copies of the provider keep one count. Zero means
        // the opening is still to be sent.
        auto sent = std::make_shared<int>(0);
        res.set_chunked_content_provider(kUncompressed, [this, sent](std::size_t, httplib::DataSink& sink) {
          if (*sent == 0) {
            ++*sent;
            return sink.write("{\"docs\":[", 9);
          }
          // With slowChunks at 5, the calls made at counts 1 to 5 send a row each, and the one at
          // count 6 closes the list.
          if (*sent > slowChunks) {
            sink.write("]}", 2);
            sink.done();
            return true;
          }
          if (waitReleasedFor(slowInterval)) return false;
          // Rows after the first bring their own comma, so the finished text is valid JSON: a
          // client that is patient enough gets a proper reply.
          const char* chunk = *sent == 1 ? "{\"doc_id\":\"slow\"}" : ",{\"doc_id\":\"slow\"}";
          ++*sent;
          return sink.write(chunk, std::strlen(chunk));
        });
        return;
      }
      case SyncFault::longBody: {
        constexpr int kChunks = 128;
        // Sends 128 blocks of 64 KiB of spaces inside an empty list. Blanks are legal there, so
        // the text stays valid JSON of 8 MiB and a few bytes, and only its length is unusual.
        res.set_chunked_content_provider(kUncompressed, [sent = 0](std::size_t, httplib::DataSink& sink) mutable {
          static const std::string kBlank(64 * 1024, ' ');
          if (sent == 0 && !sink.write("{\"docs\":[", 9)) return false;
          // Compares first and then counts up, so blocks 0 to 127 are sent and the call after them
          // closes the list.
          if (sent++ == kChunks) {
            sink.write("]}", 2);
            sink.done();
            return true;
          }
          return sink.write(kBlank.data(), kBlank.size());
        });
        return;
      }
      case SyncFault::hugeLength:
        // Announces a body of 2^40 bytes, one tebibyte, then sends 8 of them and stalls. A client
        // that reserved memory by the stated length would fail on it.
        res.set_content_provider(std::size_t{1} << 40, kUncompressed,
                                 [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   if (offset == 0) return sink.write("{\"docs\":", 8);
                                   waitReleased();
                                   return false;
                                 });
        return;
      case SyncFault::dropConnection:
        // The provider fails at its first call, so no chunk of the body is sent and the connection
        // ends there.
        res.set_chunked_content_provider(kUncompressed, [](std::size_t, httplib::DataSink&) { return false; });
        return;
      case SyncFault::redirect:
        res.status = 302;
        // Points back at this same server, so a client that follows the redirect shows up as a
        // further request in requests().
        res.set_header("Location", "https://127.0.0.1:" + std::to_string(running->port()) + "/v1/elsewhere");
        return;
      case SyncFault::plainTextError:
        res.status = 400;
        res.set_content("the server is unwell", "text/plain");
        return;
      case SyncFault::emptyUnavailable:
        res.status = 503;
        return;
      // handle deals with closeUnanswered itself and does not call this for none; they are listed
      // so that the switch covers the whole enumeration.
      case SyncFault::closeUnanswered:
      case SyncFault::none:
        return;
    }
  }

  // Sends an authenticated, well-formed request to its handler, with the mutex held. The order of
  // the lines counts: switches that refuse or count stand before the handler they affect, and the
  // paths that name no existing book come before the lookup.
  void route(const Request& req, Response& res, const std::string& device, const JsonBody& body) {
    // Recorded before the path is looked at, so requests answered with 403 or 404 below are
    // included.
    received.push_back({req.method, req.target, req.body});
    const std::vector<std::string> parts = segments(req.path);
    if (parts.size() == 2 && parts[1] == "books" && req.method == "POST") return createBook(req, res, device);
    if (parts.size() == 3 && parts[1] == "books" && req.method == "DELETE") return deleteBook(res, device, parts[2]);
    if (req.path == "/v1/invites/pending" && req.method == "GET") return pendingInvites(res, device);
    if (parts.size() < 4 || parts[0] != "v1" || parts[1] != "books") return error(res, 404, "not_found");
    const auto found = books.find(parts[2]);
    if (found == books.end()) return error(res, 404, "not_found");
    ServerBook& book = found->second;
    // Has to precede the membership check, which would answer 403. This way a device that was
    // taken off is told 404 when it asks for its grants, and 403 for the book's other paths.
    if (removedDevices.count(parts[2] + "|" + device) && section(parts) == "grants") {
      return error(res, 404, "not_found");
    }
    if (!book.devices.count(device)) return error(res, 403, "forbidden");
    const std::string& what = parts[3];
    if (what == "devices" && parts.size() == 4 && req.method == "GET") return listDevices(book, res);
    // Counts before the next line can refuse, so registrations() includes the refused attempts.
    if (what == "devices" && parts.size() == 5 && req.method == "PUT") countRegistration(parts[2]);
    if (what == "devices" && parts.size() == 5 && req.method == "PUT" && refusesCatalog(req)) return error(res, 400, "catalog");
    if (what == "devices" && parts.size() == 5 && req.method == "PUT") return registerDevice(book, req, res, device, parts[4]);
    if (what == "devices" && parts.size() == 5 && req.method == "DELETE") return takeDeviceOff(parts[2], book, res, device, parts[4]);
    if (what == "grants" && parts.size() == 4 && req.method == "GET") return grantsOf(book, res, device);
    if (what == "invites" && parts.size() == 4 && req.method == "POST") return postInvite(parts[2], req, res);
    if (what == "buckets" && parts.size() == 4 && req.method == "POST") return createBucket(parts[2], book, req, res);
    if (what == "buckets" && parts.size() == 6 && parts[5] == "seal" && req.method == "POST") return sealBucket(parts[2], book, res, parts[4]);
    // Matches both "bucket-key-requests" and "doc-key-requests"; keyRequests tells them apart and
    // answers 404 for other names.
    if (what.ends_with("key-requests") && parts.size() == 4) return keyRequests(parts[2], book, req, res, device, what);
    if (what == "leave" && parts.size() == 4 && req.method == "POST") return leave(parts[2], book, req, res, device);
    if (what == "devices" && parts.size() == 6 && parts[5] == "todo") return todo(book, req, res, device, parts[4]);
    // The object switches run in turn: a refused upload, a delayed download, a refused download,
    // and then the real handler. When a delay is set and the object exists, the delayed answer
    // wins over a download refusal.
    if (what == "objects" && parts.size() == 5 && refusesObject(req, res, parts[4])) return;
    if (what == "objects" && parts.size() == 5 && delaysObject(book, req, res, parts[4])) return;
    if (what == "objects" && parts.size() == 5 && refusesObjectFetch(req, res)) return;
    if (what == "objects" && parts.size() == 5) return objects(book, req, res, device, parts[4]);
    if (what == "wakeup" && parts.size() == 4 && req.method == "POST") return wakeup(book, req, res);
    // On success admitOps sets no reply, and control goes on to the next line, which stores the
    // batch.
    if (what == "ops" && parts.size() == 4 && req.method == "POST" && !admitOps(parts[2], body.json(), res)) return;
    if (what == "ops" && parts.size() == 4 && req.method == "POST") return pushOps(book, body.json(), res, device);
    if (what == "ops" && parts.size() == 4 && req.method == "GET") return pullOps(book, req, res, device);
    error(res, 404, "not_found");
  }

  // The push's switches: a record of what arrived, batch caps and refusals.
  std::vector<LoopbackSyncServer::Received> received;
  std::map<std::string, std::vector<int>> opsBatches;               // book -> sizes of its op posts
  std::map<std::string, std::map<std::string, std::string>> refused;  // book -> bucket -> word
  std::set<std::string> removedDevices;                             // "<book>|<device>"
  // Zero means no cap.
  int opsBatchCap = 0;

  static std::string section(const std::vector<std::string>& parts) { return parts.size() > 3 ? parts[3] : ""; }

  // A batch's operations, looked at in place: a batch is a megabyte of text,
  // which a copy of the list for each question would copy whole.
  static const Json* opsOf(const Json& body) {
    // Returns a pointer into `body`, good only while that document lives. Null stands for both a
    // missing and a mistyped list.
    if (!body.is_object()) return nullptr;
    const auto ops = body.find("ops");
    return ops != body.end() && ops->is_array() ? &*ops : nullptr;
  }

  // Null when the member is missing or no string. Like opsOf, it points into the object it was
  // given.
  static const Json* stringAt(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &*found : nullptr;
  }

  // Notes the batch's size; false (with the reply set) when it is refused whole.
  bool admitOps(const std::string& bookId, const Json& body, Response& res) {
    const Json* ops = opsOf(body);
    // A body without a list passes here on purpose: pushOps answers it with 400.
    if (!ops) return true;
    // Noted before the cap is applied, so opsBatches() shows the too-large attempts as well as the
    // smaller retries.
    opsBatches[bookId].push_back(static_cast<int>(ops->size()));
    if (opsBatchCap > 0 && static_cast<int>(ops->size()) > opsBatchCap) {
      error(res, 413, "too_large");
      return false;
    }
    for (const Json& op : *ops) {
      const std::string bucket = op.is_object() ? op.value("bucket_id", "") : "";
      // A single operation for a refused bucket turns the whole batch away, and since this runs
      // before pushOps nothing of it has been stored.
      if (const auto word = refused[bookId].find(bucket); word != refused[bookId].end()) {
        error(res, 403, word->second);
        return false;
      }
    }
    return true;
  }

  // This device's grants and wrapped keys, with the book's owner.
  void createBook(const Request& req, Response& res, const std::string& device) {
    if (req.get_header_value("X-Voma-Create-Token") != options.createToken) return error(res, 403, "forbidden");
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("book_id", Json()).is_string() || !body.value("enc_pubkey", Json()).is_string()) {
      return error(res, 400, "invalid");
    }
    const std::string bookId = body["book_id"].get<std::string>();
    if (!isWireId(bookId)) return error(res, 400, "invalid");
    if (books.count(bookId)) return error(res, 409, "exists");
    // The creator is made "admin" whatever the body says, and is recorded as the owner by putBook.
    ServerDevice owner{device, body.value("kind", "human"), body.value("sign_pubkey", ""), body["enc_pubkey"], "admin"};
    putBook(bookId, owner);
    answer(res, 201, Json{{"book_id", bookId}});
  }

  // Shared by createBook and addBook. Recording the signing key is what lets authenticate
  // recognise the owner's next requests.
  void putBook(const std::string& bookId, const ServerDevice& owner) {
    ServerBook& book = books[bookId];
    book.owner = owner.id;
    book.devices[owner.id] = owner;
    signKeys[owner.id] = owner.signPub;
  }

  void listDevices(const ServerBook& book, Response& res) {
    Json rows = Json::array();
    for (const auto& [id, d] : book.devices) {
      rows.push_back({{"device_id", id}, {"kind", d.kind}, {"sign_pubkey", d.signPub}, {"enc_pubkey", d.encPub},
                      {"book_cap", d.bookCap}});
    }
    answer(res, 200, Json{{"devices", rows}});
  }

  void registerDevice(ServerBook& book, const Request& req, Response& res, const std::string& device,
                      const std::string& target) {
    // A device may register itself at any cap, but another device only from "sub-admin" upwards.
    // at() cannot fail here, because route has already found the signer in the book.
    if (target != device && !administers(book.devices.at(device).bookCap)) return error(res, 403, "forbidden");
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) return error(res, 400, "invalid");
    // Decided before the row below is created or changed, so a refused registration leaves no
    // trace in the book.
    if (asksBeyondGrant(book.devices.at(device).bookCap, body, target == device)) return error(res, 403, "forbidden");
    // Creates the device or updates it: members missing from the body fall back to the value
    // already in the row.
    ServerDevice& row = book.devices[target];
    row.id = target;
    row.kind = body.value("kind", row.kind);
    row.signPub = body.value("sign_pubkey", row.signPub);
    row.encPub = body.value("enc_pubkey", row.encPub);
    row.bookCap = body.value("book_cap", row.bookCap);
    // From now on the registered device can sign requests of its own.
    if (!row.signPub.empty()) signKeys[target] = row.signPub;
    for (const Json& bucket : body.value("buckets", Json::array())) {
      if (bucket.is_object()) book.bucketTypes[bucket.value("bucket_id", "")] = bucket.value("type", "");
    }
    for (const Json& g : body.value("grants", Json::array())) {
      // Adds to the stored grants or overwrites them, bucket by bucket; buckets the body does not
      // name keep what they had.
      if (g.is_object()) book.grants[g.value("bucket_id", "")][target] = g.value("cap", "read");
    }
    for (const Json& w : body.value("wrapped_keys", Json::array())) {
      if (w.is_object()) book.wrappedKeys[w.value("bucket_id", "")][target] = w.value("ciphertext", "");
    }
    // Follows the three loops above because it reads the bucket types, grants and wrapped keys
    // they have just stored.
    grantAccountAccess(book, body, target);
    answer(res, 200, registrationReply(book, req, device, target));
  }

  // ---- What a registration may ask: no book capability above the registering
  // device's own, and a device registering itself reaches every account only
  // when it is an administrator.
  static int capRank(const std::string& cap) {
    // Caps are ranked so that they can be compared: admin 3, sub-admin 2, write 1, and "read" or
    // an unknown word 0.
    if (cap == "admin") return 3;
    if (cap == "sub-admin") return 2;
    if (cap == "write") return 1;
    return 0;
  }

  static bool administers(const std::string& cap) { return capRank(cap) >= capRank("sub-admin"); }

  static bool asksBeyondGrant(const std::string& own, const Json& body, bool itself) {
    const Json asked = body.value("book_cap", Json());
    // Equal rank is fine and only more is refused: a sub-admin at 2 may hand out "sub-admin", but
    // not "admin" at 3.
    if (asked.is_string() && capRank(asked.get<std::string>()) > capRank(own)) return true;
    // The rule about all accounts binds only a device registering itself; for another device the
    // cap comparison above is all there is.
    if (!itself) return false;
    const Json access = body.value("account_access", Json());
    const bool everyAccount = access.is_object() && access.value("all_accounts", Json()) == Json(true);
    return everyAccount && capRank(own) < capRank("admin");
  }

  void todo(ServerBook& book, const Request& req, Response& res, const std::string& device, const std::string& target) {
    // A device sees and trims only its own list, whatever its cap.
    if (target != device) return error(res, 403, "forbidden");
    auto& list = book.todo[device];
    if (req.method == "GET") {
      Json docs = Json::array();
      for (const auto& [doc, kind] : list) {
        Json row{{"doc_id", doc}};
        // An empty kind is left out of the row instead of being sent as an empty string.
        if (!kind.empty()) row["kind"] = kind;
        docs.push_back(row);
      }
      return answer(res, 200, Json{{"docs", docs}});
    }
    if (req.method != "PUT") return error(res, 405, "method");
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("keep", Json()).is_array()) return error(res, 400, "invalid");
    std::set<std::string> keep;
    for (const Json& id : body["keep"]) {
      if (id.is_string()) keep.insert(id.get<std::string>());
    }
    // Only removes. With d1 and d2 on the list, keeping d2 and d3 leaves d2: d1 goes, and d3 is
    // not added.
    std::erase_if(list, [&](const auto& item) { return !keep.count(item.first); });
    answer(res, 200, Json::object());
  }

  void objects(ServerBook& book, const Request& req, Response& res, const std::string& device, const std::string& id) {
    if (!isWireId(id)) return error(res, 400, "invalid");
    if (req.method == "PUT") {
      // The bucket comes from the query because the body is the object's raw bytes.
      const std::string bucket = req.get_param_value("bucket_id");
      const auto grants = book.grants.find(bucket);
      if (grants == book.grants.end() || grants->second[device] != "write") return error(res, 403, "forbidden");
      // An empty upload gets the same 413 as one over the limit of 8,388,672 bytes.
      if (req.body.empty() || req.body.size() > 8u * 1024 * 1024 + 64) return error(res, 413, "too_large");
      book.objects[id] = {bucket, std::vector<unsigned char>(req.body.begin(), req.body.end())};
      return answer(res, 201, Json::object());
    }
    // The lookup comes before the method check, so an unsupported method on a missing object gives
    // 404 and not 405.
    const auto found = book.objects.find(id);
    if (found == book.objects.end()) return error(res, 404, "not_found");
    if (req.method == "DELETE") {
      book.objects.erase(found);
      res.status = 204;
      return;
    }
    if (req.method != "GET") return error(res, 405, "method");
    res.status = 200;
    res.set_header("x-voma-bucket", found->second.first);
    res.set_content(std::string(found->second.second.begin(), found->second.second.end()), "application/octet-stream");
  }

  // A batch is taken whole or not at all; its operations get the book's next sequences.
  void pushOps(ServerBook& book, const Json& body, Response& res, const std::string& device) {
    const Json* ops = opsOf(body);
    // A batch may hold up to 1024 operations; a missing list and a longer one are both answered
    // with 400.
    if (!ops || ops->size() > 1024) return error(res, 400, "invalid");
    // The operations are gathered here first, so that an error in the last one returns with the
    // book unchanged.
    std::vector<ServerOp> taken;
    taken.reserve(ops->size());
    for (const Json& op : *ops) {
      const Json* bucketId = stringAt(op, "bucket_id");
      const Json* ciphertext = stringAt(op, "ciphertext");
      if (!bucketId || !ciphertext) return error(res, 400, "invalid");
      const std::string& bucket = bucketId->get_ref<const std::string&>();
      if (book.grants[bucket][device] != "write") return error(res, 403, "forbidden");
      taken.push_back({0, bucket, ciphertext->get<std::string>(), device});
    }
    for (ServerOp& op : taken) {
      // The size grows with each push, so it is read again for every operation: in a book of five,
      // a batch of two gets 6 and 7.
      op.seq = static_cast<std::int64_t>(book.ops.size()) + 1;
      book.ops.push_back(std::move(op));
    }
    answer(res, 201, Json::object());
  }

  // The operations after a sequence in the buckets the device may read.
  void pullOps(ServerBook& book, const Request& req, Response& res, const std::string& device) {
    std::int64_t after = 0;
    std::int64_t limit = 0;
    try {
      // `after` may be left out and then starts from the beginning. `limit` may not: a missing one
      // reads as empty text, stoll throws, and the answer is 400.
      after = req.has_param("after") ? std::stoll(req.get_param_value("after")) : 0;
      limit = std::stoll(req.get_param_value("limit"));
    } catch (const std::exception&) {
      return error(res, 400, "invalid");
    }
    // Recorded once the numbers parse and before the limit is judged, so queries turned away for
    // their limit are listed too.
    opsQueries.push_back(req.target);
    if (limit <= 0 || limit > 1024) return error(res, 400, "invalid");
    // A lowered page cap answers 413, which differs from the 400 for a limit outside 1 to 1024, so
    // a client can tell that a smaller page would do.
    if (limit > pageCap) return error(res, 413, "too_large");
    const std::string only = req.get_param_value("bucket_id");
    if (!only.empty()) res.set_header("x-voma-bucket", only);
    // The grants are asked once a bucket, not once an operation: every page
    // passes over the rest of the book to count what remains.
    std::unordered_map<std::string_view, bool> mayRead;
    // Looks a bucket's grant up once and remembers it. The keys are views into the stored
    // operations' bucket names, which stay put while the mutex is held.
    const auto readable = [&](const std::string& bucket) {
      auto known = mayRead.find(bucket);
      if (known == mayRead.end()) {
        const auto grants = book.grants.find(bucket);
        const bool granted = showUngranted || (grants != book.grants.end() && grants->second.count(device));
        known = mayRead.emplace(bucket, granted).first;
      }
      return known->second;
    };
    // The text dump() writes for {"ops":[…],"has_more":…,"remain":…}, written
    // an operation at a time without a tree of the page.
    std::string page = "{\"ops\":[";
    std::size_t shown = 0;
    std::size_t remain = 0;
    // The operations are kept in the order of their sequences: those up to
    // `after` are stepped over at once rather than one by one on every page.
    const auto first = std::partition_point(book.ops.begin(), book.ops.end(),
                                            [after](const ServerOp& op) { return op.seq <= after; });
    // Walks to the end of the book even when the page is full, because `remain` has to count what
    // is left.
    for (const ServerOp& op : std::ranges::subrange(first, book.ops.end())) {
      // An operation of another bucket, or of one the device may not read, is skipped altogether
      // and does not count in `remain`.
      if ((!only.empty() && op.bucket != only) || !readable(op.bucket)) continue;
      // With a limit of 2 and five readable operations after the cursor, two are written, `remain`
      // ends at 3 and has_more is true.
      if (shown < static_cast<std::size_t>(limit)) {
        if (shown++ > 0) page += ',';
        appendShownOp(page, book, op);
      } else {
        ++remain;
      }
    }
    page += "],\"has_more\":";
    page += remain > 0 ? "true" : "false";
    page += ",\"remain\":";
    page += std::to_string(remain);
    page += '}';
    // Pages go out uncompressed: compressing a large page costs the server far more
    // than the client spends on it, and would hide the client's own figures.
    res.status = 200;
    res.set_content(std::move(page), kUncompressed);
  }

  // --- Pull: operations put in place directly, spoilt ones, page caps.
  std::map<std::pair<const ServerBook*, std::int64_t>, OpMalformation> malformed;
  bool showUngranted = false;
  // At its initial value it never bites, since pullOps already refuses a limit above 1024.
  std::int64_t pageCap = 1024;
  std::vector<std::string> opsQueries;

  // Printable ASCII other than the quote and the backslash: written as it is.
  static bool plainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
    });
  }

  // The text dump() writes for shownOp's row; the ids and the ciphertext, plain
  // ASCII, are copied whole rather than put in a tree and escaped.
  void appendShownOp(std::string& out, const ServerBook& book, const ServerOp& op) const {
    // The quick way below copies text unescaped, so a row that is spoilt or holds a character
    // outside the plain range goes through the JSON library instead.
    if (malformed.count({&book, op.seq}) || !plainText(op.bucket) || !plainText(op.ciphertext) ||
        !plainText(op.writer)) {
      out += compactJsonText(shownOp(book, op));
      return;
    }
    // The members and their order must stay the same as in shownOp; otherwise a row's text would
    // depend on which of the two ways wrote it.
    out += "{\"seq\":";
    out += std::to_string(op.seq);
    out += ",\"bucket_id\":\"";
    out += op.bucket;
    out += "\",\"ciphertext\":\"";
    out += op.ciphertext;
    out += "\",\"writer_device_id\":\"";
    out += op.writer;
    out += "\"}";
  }

  // Spoils only this copy of the row. The stored operation stays intact, and storedOps() still
  // reports the real ciphertext.
  Json shownOp(const ServerBook& book, const ServerOp& op) const {
    Json row{{"seq", op.seq}, {"bucket_id", op.bucket}, {"ciphertext", op.ciphertext}, {"writer_device_id", op.writer}};
    const auto spoilt = malformed.find({&book, op.seq});
    if (spoilt == malformed.end()) return row;
    switch (spoilt->second) {
      case OpMalformation::emptyBucket:
        row["bucket_id"] = "";
        break;
      case OpMalformation::missingSeq:
        row.erase("seq");
        break;
      case OpMalformation::garbageCiphertext:
        // Still well-formed base64, of forty bytes, so decoding succeeds and the trouble only
        // shows when the content is opened.
        row["ciphertext"] = base64Encode(std::string(40, 'Z'));
        break;
    }
    return row;
  }

  // ---- Book keys: the cloud's identity, grants, key requests, leaving and deleting.
  struct KeyExtras {
    int registrations = 0;
    int keyRequestPages = 0;
    // Sorted by bucket and then device, which is also the order of the paging cursor in
    // keyRequests.
    std::map<std::pair<std::string, std::string>, Json> keyRequests;  // (bucket, device) -> request
    std::map<std::string, std::string> successors;                     // device -> successor named
  };
  std::map<std::string, KeyExtras> keyExtras;
  std::optional<std::pair<int, std::string>> cloudReply;
  bool refuseCatalog = false;
  // When set, the path "bucket-key-requests" answers 404, as on a server that knows only the
  // document form.
  bool docKeyRequestsOnly = false;

  // The cloud's identity is asked before the device is known: unsigned.
  void answerCloud(const Request& req, Response& res) {
    std::lock_guard lock(mutex);
    // The target differs from the path exactly when a query is attached. Any of these extras
    // counts as a wire fault and is recorded as one.
    if (req.has_header("Authorization") || req.has_header("X-Voma-Signature") || !req.body.empty() || req.target != req.path) {
      return refuseWire(res, "the cloud's identity asked with a device, a body or a query");
    }
    if (!cloudReply) return answer(res, 200, Json{{"cloud_id", "loopback-cloud-0001"}});
    res.status = cloudReply->first;
    res.set_content(cloudReply->second, "application/json");
  }

  void countRegistration(const std::string& bookId) { ++keyExtras[bookId].registrations; }

  bool refusesCatalog(const Request& req) const {
    // Off by default, and then the body is not parsed a second time for nothing.
    if (!refuseCatalog) return false;
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) return false;
    for (const Json& bucket : body.value("buckets", Json::array())) {
      if (bucket.is_object() && bucket.value("bucket_id", "") == "catalog") return true;
    }
    return false;
  }

  void grantsOf(const ServerBook& book, Response& res, const std::string& device) {
    Json grants = Json::array();
    for (const auto& [bucket, byDevice] : book.grants) {
      if (const auto cap = byDevice.find(device); cap != byDevice.end()) {
        grants.push_back({{"bucket_id", bucket}, {"cap", cap->second}, {"epoch", 1}});
      }
    }
    Json wraps = Json::array();
    for (const auto& [bucket, byDevice] : book.wrappedKeys) {
      const auto wrap = byDevice.find(device);
      // An empty wrap stands for no key. Such entries arise where a lookup by index creates them,
      // so they are left out here.
      if (wrap != byDevice.end() && !wrap->second.empty()) {
        wraps.push_back({{"bucket_id", bucket}, {"ciphertext", wrap->second}});
      }
    }
    // The protocol number comes from the test's setting, so a client can be shown a server of
    // another kind.
    answer(res, 200, Json{{"owner_device_id", book.owner}, {"grants", grants}, {"wrapped_keys", wraps},
                          {"account_key_protocol", accountKeyProtocol}});
  }

  // Requests after the cursor, 128 a page, each with the asked device's own wrap of
  // the bucket as its source; answers become the askers' wrapped keys.
  void keyRequests(const std::string& bookId, ServerBook& book, const Request& req, Response& res,
                   const std::string& device, const std::string& what) {
    if (what != "doc-key-requests" && (what != "bucket-key-requests" || docKeyRequestsOnly)) {
      return error(res, 404, "not_found");
    }
    KeyExtras& extras = keyExtras[bookId];
    if (req.method == "GET") {
      ++extras.keyRequestPages;
      // Missing parameters read as empty strings, which sort before any real id, so the first page
      // needs no cursor.
      const std::pair<std::string, std::string> after{req.get_param_value("after_bucket"),
                                                       req.get_param_value("after_device")};
      Json rows = Json::array();
      // upper_bound starts strictly after the cursor, so the last row of one page is not repeated
      // on the next. With 300 requests waiting, the pages hold 128, 128 and 44 rows.
      for (auto it = extras.keyRequests.upper_bound(after); it != extras.keyRequests.end() && rows.size() < 128; ++it) {
        Json row = it->second;
        // Empty when the asking device holds no wrap of this bucket and so cannot answer the
        // request.
        row["source_ciphertext"] = book.wrappedKeys[it->first.first][device];
        rows.push_back(row);
      }
      return answer(res, 200, Json{{"requests", rows}});
    }
    if (req.method != "PUT") return error(res, 405, "method");
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("keys", Json()).is_array()) return error(res, 400, "invalid");
    for (const Json& key : body["keys"]) {
      const std::string bucket = key.value("bucket_id", "");
      const std::string asker = key.value("device_id", "");
      book.wrappedKeys[bucket][asker] = key.value("ciphertext", "");
      // Erasing a request that is not there does nothing, so answering the same one twice is no
      // error.
      extras.keyRequests.erase({bucket, asker});
    }
    answer(res, 200, Json::object());
  }

  void removeDevice(ServerBook& book, Response& res, const std::string& device, const std::string& target) {
    // Needs "admin" itself: a sub-admin may register devices but not take them off. The device's
    // signing key stays on record, so its later requests authenticate and get 403 or 404 instead
    // of 401.
    if (book.devices.at(device).bookCap != "admin") return error(res, 403, "forbidden");
    if (!book.devices.erase(target)) return error(res, 404, "not_found");
    answer(res, 200, Json::object());
  }

  // --- devices taken off by another device -------------------------------------
  // As a real server: the device taken off finds its grants gone (404), and
  // nothing meant for it stays behind: no grant, no wrapped key, no key request.
  void takeDeviceOff(const std::string& bookId, ServerBook& book, Response& res, const std::string& device,
                     const std::string& target) {
    removeDevice(book, res, device, target);
    // removeDevice reports only through the response, so its status decides whether the clean-up
    // may go ahead.
    if (res.status != 200) return;
    removedDevices.insert(bookId + "|" + target);
    for (auto& [bucket, byDevice] : book.grants) byDevice.erase(target);
    for (auto& [bucket, byDevice] : book.wrappedKeys) byDevice.erase(target);
    std::erase_if(keyExtras[bookId].keyRequests, [&](const auto& request) { return request.first.second == target; });
  }

  void leave(const std::string& bookId, ServerBook& book, const Request& req, Response& res,
             const std::string& device) {
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("successor", Json()).is_string()) return error(res, 400, "invalid");
    keyExtras[bookId].successors[device] = body["successor"].get<std::string>();
    // The device goes before ownership is handed on, so naming itself as successor has no effect:
    // it is no longer among the devices.
    book.devices.erase(device);
    handOwnership(book, device, body["successor"].get<std::string>());
    res.status = 204;
  }

  // The owner's device that leaves hands the book to the successor it names.
  static void handOwnership(ServerBook& book, const std::string& leaving, const std::string& successor) {
    // The owner stays as it is when somebody else leaves, or when the named successor is empty or
    // not in the book.
    if (book.owner == leaving && book.devices.count(successor)) book.owner = successor;
  }

  void deleteBook(Response& res, const std::string& device, const std::string& bookId) {
    const auto found = books.find(bookId);
    if (found == books.end()) return error(res, 404, "not_found");
    // The caller's right is checked here because route calls this before its own membership check.
    if (found->second.owner != device) return error(res, 403, "forbidden");
    books.erase(found);
    res.status = 204;
  }

  void wakeup(ServerBook& book, const Request& req, Response& res) {
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("doc_id", Json()).is_string() || !body.value("devices", Json()).is_array()) {
      return error(res, 400, "invalid");
    }
    // The raw text is kept, so a test can compare exactly what the client wrote.
    book.wakeups.push_back(req.body);
    const std::string doc = body["doc_id"].get<std::string>();
    const std::string kind = body.value("kind", "");
    // The listed devices are exactly those the document now waits for.
    for (auto& [device, list] : book.todo) std::erase_if(list, [&](const auto& item) { return item.first == doc; });
    // If the document was waiting for devices A and B and the wakeup names B and C, A's entry is
    // gone by now, and B and C each get one with the new kind. Ids that are no device of the book
    // are skipped.
    for (const Json& device : body["devices"]) {
      if (device.is_string() && book.devices.count(device.get<std::string>())) {
        book.todo[device.get<std::string>()].emplace_back(doc, kind);
      }
    }
    answer(res, 200, Json::object());
  }

  // ---- Member access, invites and document buckets.
  struct AccessExtras {
    long long aclEpoch = 0;
    std::map<std::string, std::vector<std::string>> registrations;  // device -> bodies
    std::vector<std::string> invites;
    // A status set here answers both the creation and the sealing of that bucket.
    std::map<std::string, int> bucketReplies;     // bucket -> forced status
    std::map<std::string, std::string> creations;  // document bucket -> creation body
    std::map<std::string, int> seals;
  };
  // Keyed by the book's address, which holds because a std::map does not move its elements when
  // others come or go.
  std::map<const ServerBook*, AccessExtras> accessExtras;
  // Account access in a registration takes effect only at 2; at any other value grantAccountAccess
  // returns at once.
  int accountKeyProtocol = 2;
  int aclEpochStep = 0;
  bool answerAccountGrants = false;
  // Kept by device alone and not by book, because the pending-invites path names no book. The
  // values are JSON text, so a package need not be a string.
  std::map<std::string, std::vector<std::string>> pendingPackages;  // device -> raw JSON values

  Json registrationReply(ServerBook& book, const Request& req, const std::string& device,
                         const std::string& target) {
    AccessExtras& extras = accessExtras[&book];
    extras.registrations[target].push_back(req.body);
    Json reply = Json::object();
    // Only registrations of another device move the epoch, but it is reported in both cases. With
    // a step of 5, two such registrations answer 5 and 10, and an own registration after them
    // answers 10 again.
    if (aclEpochStep > 0 && target != device) extras.aclEpoch += aclEpochStep;
    if (aclEpochStep > 0) reply["acl_epoch"] = extras.aclEpoch;
    const Json body = Json::parse(req.body, nullptr, false);
    // The admin who lists another device's access list may write it.
    for (const Json& bucket : body.is_object() ? body.value("buckets", Json::array()) : Json::array()) {
      // emplace leaves an existing grant as it is, so an admin who already has a cap on that
      // bucket keeps it.
      if (target != device && bucket.value("type", "") == "acl") book.grants[bucket.value("bucket_id", "")].emplace(device, "write");
    }
    if (answerAccountGrants && body.is_object()) {
      const Json access = body.value("account_access", Json::object());
      Json grants = Json::array();
      // Echoes the accounts named one by one with the requested cap; all_accounts is not spelled
      // out into ids here.
      for (const Json& id : access.value("account_ids", Json::array())) {
        grants.push_back({{"bucket_id", id}, {"cap", access.value("cap", "read")}});
      }
      reply["account_grants"] = grants;
    }
    return reply;
  }

  void postInvite(const std::string& bookId, const Request& req, Response& res) {
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("auth_code", Json()).is_string() ||
        !body.value("package", Json()).is_string() || !body.value("device_id", Json()).is_string()) {
      return error(res, 400, "invalid");
    }
    accessExtras[&books.at(bookId)].invites.push_back(req.body);
    // dump() keeps the quotes, so the stored text is a JSON value that pendingInvites can parse
    // back.
    pendingPackages[body["device_id"].get<std::string>()].push_back(body["package"].dump());
    answer(res, 201, Json{{"expires_at", "2030-01-02T03:04:05Z"}});
  }

  // Reading does not use the packages up: the same device gets the same list each time it asks.
  void pendingInvites(Response& res, const std::string& device) {
    Json packages = Json::array();
    for (const std::string& raw : pendingPackages[device]) packages.push_back(Json::parse(raw, nullptr, false));
    answer(res, 200, Json{{"packages", packages}});
  }

  // ---- Account access named by a registration: a server that keeps account keys
  // grants the accounts itself (rows the body grants stay as granted) and, for
  // each one the device holds no key of, leaves a key request that a device
  // keeping the key answers.
  void grantAccountAccess(ServerBook& book, const Json& body, const std::string& target) {
    const Json access = body.value("account_access", Json());
    // Does nothing when the registration names no account access, as with a book's first buckets.
    if (!access.is_object() || accountKeyProtocol != 2) return;
    std::set<std::string> ids;
    for (const Json& id : access.value("account_ids", Json::array())) {
      if (id.is_string()) ids.insert(id.get<std::string>());
    }
    for (const auto& [bucket, type] : book.bucketTypes) {
      // Covers the accounts known at this moment, including those this same registration has just
      // brought; accounts that come later are not added by it.
      if (type == "account" && access.value("all_accounts", false)) ids.insert(bucket);
    }
    std::set<std::string> listed;
    for (const Json& row : body.value("grants", Json::array())) {
      if (row.is_object()) listed.insert(row.value("bucket_id", ""));
    }
    for (auto& [bucket, byDevice] : book.grants) {
      const auto type = book.bucketTypes.find(bucket);
      const bool account = type != book.bucketTypes.end() && type->second == "account";
      const bool mentioned = ids.count(bucket) || listed.count(bucket);
      // "replace" takes away what it does not mention: a device with accounts a1 and a2 that is
      // replaced with only a2 loses a1. Buckets of other types are left alone, and under "inherit"
      // nothing is removed.
      if (account && access.value("mode", "") == "replace" && !mentioned) byDevice.erase(target);
    }
    // Buckets the body granted itself are taken out here so that the loop below does not overwrite
    // their cap with the general one.
    for (const std::string& bucket : listed) ids.erase(bucket);
    const std::string cap = access.value("cap", "read");
    const std::string bookId = bookIdOf(book);
    for (const std::string& bucket : ids) {
      book.grants[bucket][target] = cap;
      // The index lookup may leave an empty wrap behind, which grantsOf and wrappedKey both treat
      // as no key.
      if (!book.wrappedKeys[bucket][target].empty()) continue;
      // Uses the target's encryption key as registerDevice has just stored it, so whoever answers
      // wraps for the current key. A request already waiting for the same pair is replaced.
      keyExtras[bookId].keyRequests[{bucket, target}] =
          Json{{"device_id", target}, {"bucket_id", bucket}, {"enc_pubkey", book.devices[target].encPub}, {"epoch", 1}};
    }
  }

  // Finds the name by comparing addresses, so it needs the stored book itself and not a copy.
  std::string bookIdOf(const ServerBook& book) const {
    for (const auto& [id, each] : books) {
      if (&each == &book) return id;
    }
    return "";
  }

  void createBucket(const std::string&, ServerBook& book, const Request& req, Response& res) {
    AccessExtras& extras = accessExtras[&book];
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("bucket_id", Json()).is_string()) return error(res, 400, "invalid");
    const std::string bucket = body["bucket_id"].get<std::string>();
    // Asked before anything is recorded, so once the forced status is lifted the same bucket can
    // still be created.
    if (const auto forced = extras.bucketReplies.find(bucket); forced != extras.bucketReplies.end()) {
      return error(res, forced->second, "refused");
    }
    if (book.bucketTypes.count(bucket) || extras.creations.count(bucket)) return error(res, 409, "exists");
    extras.creations[bucket] = req.body;
    // Buckets made this way are always documents; the other types come in through registrations.
    book.bucketTypes[bucket] = "doc";
    for (const Json& g : body.value("grants", Json::array())) book.grants[bucket][g.value("device_id", "")] = g.value("cap", "");
    for (const Json& w : body.value("wrapped_keys", Json::array())) {
      book.wrappedKeys[bucket][w.value("device_id", "")] = w.value("ciphertext", "");
    }
    answer(res, 200, Json::object());
  }

  void sealBucket(const std::string&, ServerBook& book, Response& res, const std::string& bucket) {
    AccessExtras& extras = accessExtras[&book];
    if (const auto forced = extras.bucketReplies.find(bucket); forced != extras.bucketReplies.end()) {
      return error(res, forced->second, "refused");
    }
    if (!book.bucketTypes.count(bucket)) return error(res, 404, "not_found");
    ++extras.seals[bucket];
    // pushOps and object uploads ask for "write", so from here on they are refused for this
    // bucket, while reading goes on. Sealing again only raises the count.
    for (auto& [device, cap] : book.grants[bucket]) cap = "read";
    answer(res, 200, Json::object());
  }

  // ---- Attachment objects.
  std::map<std::string, std::pair<int, std::string>> objectRefusals;  // object id -> (status, word)

  std::chrono::milliseconds objectDelay{0};

  // The object's bytes, held back for a while once the request was taken.
  bool delaysObject(ServerBook& book, const Request& req, Response& res, const std::string& id) {
    const auto found = book.objects.find(id);
    // Declines without touching the response unless a delay is set and the object exists, so route
    // goes on to its next object line.
    if (req.method != "GET" || objectDelay.count() == 0 || found == book.objects.end()) return false;
    res.status = 200;
    res.set_header("x-voma-bucket", found->second.first);
    // A copy, shared with the provider: the provider runs after the handler has returned and the
    // mutex is free, when the stored object may have been replaced or deleted.
    auto body = std::make_shared<std::string>(found->second.second.begin(), found->second.second.end());
    const std::chrono::milliseconds delay = objectDelay;
    res.set_chunked_content_provider("application/octet-stream",
                                     [this, body, delay](std::size_t offset, httplib::DataSink& sink) {
                                       // Waits only before the first byte. A true result means the
                                       // server is shutting down, and the download is broken off.
                                       if (offset == 0 && waitReleasedFor(delay)) return false;
                                       // Once everything is sent the provider is called again and
                                       // has to say so; an empty object arrives here straight
                                       // after the wait.
                                       if (offset >= body->size()) {
                                         sink.done();
                                         return true;
                                       }
                                       return sink.write(body->data() + offset, body->size() - offset);
                                     });
    return true;
  }

  bool refusesObject(const Request& req, Response& res, const std::string& id) {
    const auto refusal = objectRefusals.find(id);
    // Only uploads are refused by object id, and before anything is stored; downloads have their
    // own switch below.
    if (req.method != "PUT" || refusal == objectRefusals.end()) return false;
    error(res, refusal->second.first, refusal->second.second);
    return true;
  }

  // ---- Object fetches.
  int objectFetchRefusal = 0;

  bool refusesObjectFetch(const Request& req, Response& res) {
    // Applies to downloads of any object, whether it exists or not, since it comes before the
    // lookup.
    if (req.method != "GET" || objectFetchRefusal == 0) return false;
    error(res, objectFetchRefusal, "unavailable");
    return true;
  }
};

// Replaces the one watcher of the process, for running servers and later ones alike. An empty
// function switches the reports off.
void watchWireFaults(std::function<void(const std::string&)> watcher) {
  std::lock_guard lock(watcherMutex);
  wireWatcher() = std::move(watcher);
}

LoopbackSyncServer::LoopbackSyncServer(SyncServerOptions options) : impl_(std::make_unique<Impl>()) {
  // sodium_init returns 1 when the library was already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("voma loopback: libsodium failed to initialise");
  impl_->options = std::move(options);
  // The server goes on presenting its own certificate while pin() names this second one, so a
  // client that checks the pin has to refuse the connection.
  if (impl_->options.foreignCertificate) impl_->named.emplace(makeLoopbackCertificate());
  impl_->http = std::make_unique<httplib::SSLServer>(impl_->presented.cert.get(), impl_->presented.key.get());
  httplib::SSLServer& http = *impl_->http;
  // High enough that a long test does not lose its connection to the request limit, which would
  // make connections() count reconnects the client did not choose.
  http.set_keep_alive_max_count(100000);
  // In seconds: an idle connection is given up soon, so it does not hold up the end of the server
  // for long.
  http.set_keep_alive_timeout(1);
  // Small replies go out at once rather than wait for the client's delayed ACK.
  http.set_tcp_nodelay(true);
  // The methods registered below share this handler; what belongs to which path is decided in
  // route. It captures `this`, so the object has to stay where it is.
  const auto handler = [this](const Request& req, Response& res) { impl_->handle(req, res); };
  http.Get(".*", handler);
  http.Post(".*", handler);
  http.Put(".*", handler);
  http.Delete(".*", handler);
  http.Patch(".*", handler);  // no request of the wire uses it: refused for its method
  // Comes last, when the certificate, options and routes are in place. port() and connectionOf()
  // read from it.
  impl_->running.emplace(http);
}

LoopbackSyncServer::~LoopbackSyncServer() {
  {
    // Set under the mutex so that a handler just about to wait cannot miss it between testing the
    // flag and falling asleep.
    std::lock_guard lock(impl_->mutex);
    impl_->released = true;
  }
  impl_->wake.notify_all();
  // Ended only after the stalled handlers were woken, since they would otherwise hold it up, and
  // while impl_ still exists, since they use it.
  impl_->running.reset();
}

std::string LoopbackSyncServer::address() const { return "https://127.0.0.1:" + std::to_string(port()); }
// The presented certificate's pin, or in the foreign case one that does not match it.
std::string LoopbackSyncServer::pin() const { return impl_->named ? impl_->named->pin : impl_->presented.pin; }
int LoopbackSyncServer::port() const { return impl_->running->port(); }

// Takes effect for requests that arrive afterwards; one that is already stalling stays so until
// the server goes.
void LoopbackSyncServer::setFault(SyncFault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->fault = fault;
}

void LoopbackSyncServer::setFaultTarget(std::string methodAndPath) {
  std::lock_guard lock(impl_->mutex);
  impl_->faultTarget = std::move(methodAndPath);
}

void LoopbackSyncServer::setSlowBody(int chunks, std::chrono::milliseconds interval) {
  std::lock_guard lock(impl_->mutex);
  impl_->slowChunks = chunks;
  impl_->slowInterval = interval;
}

// Puts the book in place without the create token or a signed request. A book of that id which
// already exists gets the new owner and keeps its contents.
void LoopbackSyncServer::addBook(const std::string& bookId, const ServerDevice& owner) {
  std::lock_guard lock(impl_->mutex);
  impl_->putBook(bookId, owner);
}

// The signing key is recorded along with the device, as its requests would otherwise fail with
// 401. at() throws when the book does not exist.
void LoopbackSyncServer::addDevice(const std::string& bookId, const ServerDevice& device) {
  std::lock_guard lock(impl_->mutex);
  impl_->books.at(bookId).devices[device.id] = device;
  impl_->signKeys[device.id] = device.signPub;
}

// Sets the cap directly, without the rank checks of a registration and without leaving a key
// request.
void LoopbackSyncServer::grant(const std::string& bookId, const std::string& bucketId, const std::string& deviceId,
                               const std::string& cap) {
  std::lock_guard lock(impl_->mutex);
  impl_->books.at(bookId).grants[bucketId][deviceId] = cap;
}

int LoopbackSyncServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// Rounded down to whole milliseconds. Requests that met a fault or were dropped before handling
// add nothing.
std::chrono::milliseconds LoopbackSyncServer::handlingTime() const {
  std::lock_guard lock(impl_->mutex);
  return std::chrono::duration_cast<std::chrono::milliseconds>(impl_->handling);
}

std::vector<std::string> LoopbackSyncServer::wireFaults() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->wireFaults;
}

// There is no way back for this server. wireFaults() goes on listing what was refused.
void LoopbackSyncServer::expectWireFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->wireFaultsExpected = true;
}

int LoopbackSyncServer::repeatedNonces() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->repeatedNonces;
}

// Counts failed authentication only; requests refused for their framing or form are in
// wireFaults() instead.
int LoopbackSyncServer::unauthorized() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->unauthorized;
}

int LoopbackSyncServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->ports.size());
}

// Gives a copy of the bytes, or nothing when either the book or the object is unknown.
std::optional<std::vector<unsigned char>> LoopbackSyncServer::object(const std::string& bookId,
                                                                     const std::string& objectId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return std::nullopt;
  const auto found = book->second.objects.find(objectId);
  if (found == book->second.objects.end()) return std::nullopt;
  return found->second.second;
}

std::vector<std::string> LoopbackSyncServer::todoOf(const std::string& bookId, const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> docs;
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return docs;
  const auto list = book->second.todo.find(deviceId);
  if (list == book->second.todo.end()) return docs;
  for (const auto& item : list->second) docs.push_back(item.first);
  return docs;
}

std::vector<std::string> LoopbackSyncServer::wakeups(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  return book == impl_->books.end() ? std::vector<std::string>{} : book->second.wakeups;
}

std::vector<LoopbackSyncServer::Received> LoopbackSyncServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::vector<int> LoopbackSyncServer::opsBatches(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->opsBatches.find(bookId);
  return found == impl_->opsBatches.end() ? std::vector<int>{} : found->second;
}

// Bucket and ciphertext in sequence order, so the entry at index 0 is the operation with sequence
// 1.
std::vector<std::pair<std::string, std::string>> LoopbackSyncServer::storedOps(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::pair<std::string, std::string>> ops;
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return ops;
  for (const ServerOp& op : book->second.ops) ops.emplace_back(op.bucket, op.ciphertext);
  return ops;
}

void LoopbackSyncServer::capOpsBatch(int limit) {
  std::lock_guard lock(impl_->mutex);
  impl_->opsBatchCap = limit;
}

void LoopbackSyncServer::refuseBucket(const std::string& bookId, const std::string& bucketId, const std::string& word) {
  std::lock_guard lock(impl_->mutex);
  // An empty word lifts the refusal, so the same call serves to set and to clear.
  if (word.empty()) {
    impl_->refused[bookId].erase(bucketId);
  } else {
    impl_->refused[bookId][bucketId] = word;
  }
}

// Narrower than a removal over the wire: the device's grants, wrapped keys and key requests stay
// in the book, and only its membership ends.
void LoopbackSyncServer::removeDevice(const std::string& bookId, const std::string& deviceId) {
  std::lock_guard lock(impl_->mutex);
  impl_->books.at(bookId).devices.erase(deviceId);
  impl_->removedDevices.insert(bookId + "|" + deviceId);
}

void LoopbackSyncServer::setCloudReply(int status, std::string body) {
  std::lock_guard lock(impl_->mutex);
  impl_->cloudReply.emplace(status, std::move(body));
}

// Any text is taken as the wrap, and an empty one counts as none. A key request waiting for this
// pair is not removed.
void LoopbackSyncServer::setWrappedKey(const std::string& bookId, const std::string& bucketId,
                                       const std::string& deviceId, const std::string& wrap) {
  std::lock_guard lock(impl_->mutex);
  impl_->books.at(bookId).wrappedKeys[bucketId][deviceId] = wrap;
}

void LoopbackSyncServer::setRefuseCatalog(bool refuse) {
  std::lock_guard lock(impl_->mutex);
  impl_->refuseCatalog = refuse;
}

void LoopbackSyncServer::setDocKeyRequestsOnly(bool only) {
  std::lock_guard lock(impl_->mutex);
  impl_->docKeyRequestsOnly = only;
}

void LoopbackSyncServer::addKeyRequest(const std::string& bookId, const std::string& deviceId,
                                       const std::string& bucketId, const std::string& encPub,
                                       std::optional<long long> epoch) {
  std::lock_guard lock(impl_->mutex);
  Json row{{"device_id", deviceId}, {"bucket_id", bucketId}, {"enc_pubkey", encPub}};
  // Without an epoch the member is left out of the row altogether, so a client can be tested
  // against a request that lacks it.
  if (epoch) row["epoch"] = *epoch;
  impl_->keyExtras[bookId].keyRequests[{bucketId, deviceId}] = row;
}

int LoopbackSyncServer::keyRequestPages(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->keyExtras.find(bookId);
  return found == impl_->keyExtras.end() ? 0 : found->second.keyRequestPages;
}

// Counts the attempts refused by setRefuseCatalog too, whereas registrationsOf() holds only the
// bodies that were accepted.
int LoopbackSyncServer::registrations(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  const auto found = impl_->keyExtras.find(bookId);
  return found == impl_->keyExtras.end() ? 0 : found->second.registrations;
}

// Nothing for an empty wrap as well as for a missing one, so the placeholders left by lookups do
// not look like keys.
std::optional<std::string> LoopbackSyncServer::wrappedKey(const std::string& bookId, const std::string& bucketId,
                                                          const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return std::nullopt;
  const auto bucket = book->second.wrappedKeys.find(bucketId);
  if (bucket == book->second.wrappedKeys.end()) return std::nullopt;
  const auto wrap = bucket->second.find(deviceId);
  if (wrap == bucket->second.end() || wrap->second.empty()) return std::nullopt;
  return wrap->second;
}

std::optional<std::string> LoopbackSyncServer::grantOf(const std::string& bookId, const std::string& bucketId,
                                                       const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return std::nullopt;
  const auto bucket = book->second.grants.find(bucketId);
  if (bucket == book->second.grants.end()) return std::nullopt;
  const auto cap = bucket->second.find(deviceId);
  if (cap == bucket->second.end()) return std::nullopt;
  return cap->second;
}

bool LoopbackSyncServer::hasDevice(const std::string& bookId, const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  return book != impl_->books.end() && book->second.devices.count(deviceId);
}

bool LoopbackSyncServer::hasBook(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->books.count(bookId) > 0;
}

// An empty string means the device left without naming anybody; no value means that it has not
// left this way.
std::optional<std::string> LoopbackSyncServer::successorLeft(const std::string& bookId,
                                                             const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  const auto extras = impl_->keyExtras.find(bookId);
  if (extras == impl_->keyExtras.end()) return std::nullopt;
  const auto found = extras->second.successors.find(deviceId);
  if (found == extras->second.successors.end()) return std::nullopt;
  return found->second;
}

// Skips grants, batch limits and wire checks, so a test can store an operation that a push would
// refuse. The sequence returned is the one malformOp takes.
std::int64_t LoopbackSyncServer::putOp(const std::string& bookId, const std::string& bucketId,
                                       const std::string& ciphertext, const std::string& writer) {
  std::lock_guard lock(impl_->mutex);
  ServerBook& book = impl_->books.at(bookId);
  const std::int64_t seq = static_cast<std::int64_t>(book.ops.size()) + 1;
  book.ops.push_back({seq, bucketId, ciphertext, writer});
  return seq;
}

// The same seed gives the same run of rolls, so a failing test can be repeated as far as its
// requests arrive in the same order. Zero percent switches the drops off.
void LoopbackSyncServer::dropAtRandom(unsigned seed, int percent) {
  std::lock_guard lock(impl_->mutex);
  impl_->dropDice.seed(seed);
  impl_->dropPercent = percent;
}

int LoopbackSyncServer::droppedAtRandom() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->dropped;
}

// Keyed by sequence number alone, so the operation may be stored later and is spoilt from its
// first page on. The book has to exist already.
void LoopbackSyncServer::malformOp(const std::string& bookId, std::int64_t seq, OpMalformation how) {
  std::lock_guard lock(impl_->mutex);
  impl_->malformed[{&impl_->books.at(bookId), seq}] = how;
}

void LoopbackSyncServer::showUngrantedOps(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->showUngranted = on;
}

// Only values below 1024 change anything, since longer pages are refused in any case.
void LoopbackSyncServer::setPageCap(std::int64_t cap) {
  std::lock_guard lock(impl_->mutex);
  impl_->pageCap = cap;
}

LoopbackSyncServer::Serving LoopbackSyncServer::opsPagesServed() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->pagesServed;
}

std::vector<std::string> LoopbackSyncServer::opsQueries() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->opsQueries;
}

// ---- Member access, invites and document buckets.
void LoopbackSyncServer::setAccountKeyProtocol(int protocol) {
  std::lock_guard lock(impl_->mutex);
  impl_->accountKeyProtocol = protocol;
}

// At zero the replies carry no acl_epoch at all.
void LoopbackSyncServer::setAclEpochStep(int step) {
  std::lock_guard lock(impl_->mutex);
  impl_->aclEpochStep = step;
}

// Moves the epoch as if somebody else had changed the access; clients see it only while a step is
// set, since the replies leave it out otherwise.
void LoopbackSyncServer::bumpAclEpoch(const std::string& bookId, int by) {
  std::lock_guard lock(impl_->mutex);
  impl_->accessExtras[&impl_->books.at(bookId)].aclEpoch += by;
}

void LoopbackSyncServer::setAnswerAccountGrants(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->answerAccountGrants = on;
}

std::vector<std::string> LoopbackSyncServer::registrationsOf(const std::string& bookId,
                                                             const std::string& deviceId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return {};
  const auto extras = impl_->accessExtras.find(&book->second);
  if (extras == impl_->accessExtras.end()) return {};
  const auto found = extras->second.registrations.find(deviceId);
  return found == extras->second.registrations.end() ? std::vector<std::string>{} : found->second;
}

std::vector<std::string> LoopbackSyncServer::invites(const std::string& bookId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return {};
  const auto extras = impl_->accessExtras.find(&book->second);
  return extras == impl_->accessExtras.end() ? std::vector<std::string>{} : extras->second.invites;
}

// The value is raw JSON text, so a plain string needs its quotes; this allows packages of a form
// that postInvite would refuse.
void LoopbackSyncServer::addPendingPackage(const std::string& deviceId, const std::string& jsonValue) {
  std::lock_guard lock(impl_->mutex);
  impl_->pendingPackages[deviceId].push_back(jsonValue);
}

void LoopbackSyncServer::setBucketReply(const std::string& bookId, const std::string& bucketId, int status) {
  std::lock_guard lock(impl_->mutex);
  auto& replies = impl_->accessExtras[&impl_->books.at(bookId)].bucketReplies;
  // Zero is no HTTP status and serves to lift the forced reply.
  if (status == 0) {
    replies.erase(bucketId);
  } else {
    replies[bucketId] = status;
  }
}

// The body as the client sent it, for buckets made over the wire; a creation answered with a
// forced status or as a duplicate is not recorded.
std::optional<std::string> LoopbackSyncServer::bucketCreation(const std::string& bookId,
                                                              const std::string& bucketId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return std::nullopt;
  const auto extras = impl_->accessExtras.find(&book->second);
  if (extras == impl_->accessExtras.end()) return std::nullopt;
  const auto found = extras->second.creations.find(bucketId);
  if (found == extras->second.creations.end()) return std::nullopt;
  return found->second;
}

// Counts successful seals, including repeated ones; attempts met by a forced status do not count.
int LoopbackSyncServer::seals(const std::string& bookId, const std::string& bucketId) const {
  std::lock_guard lock(impl_->mutex);
  const auto book = impl_->books.find(bookId);
  if (book == impl_->books.end()) return 0;
  const auto extras = impl_->accessExtras.find(&book->second);
  if (extras == impl_->accessExtras.end()) return 0;
  const auto found = extras->second.seals.find(bucketId);
  return found == extras->second.seals.end() ? 0 : found->second;
}

// ---- Attachment objects.

void LoopbackSyncServer::delayObjects(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->objectDelay = delay;
}

void LoopbackSyncServer::refuseObject(const std::string& objectId, int status, const std::string& word) {
  std::lock_guard lock(impl_->mutex);
  // Zero lifts the refusal for this object; other objects are not affected.
  if (status == 0) {
    impl_->objectRefusals.erase(objectId);
  } else {
    impl_->objectRefusals[objectId] = {status, word};
  }
}

// ---- Object fetches.

void LoopbackSyncServer::refuseObjectFetches(int status) {
  std::lock_guard lock(impl_->mutex);
  // Zero lets downloads through again. Uploads and deletions are not touched by this switch.
  impl_->objectFetchRefusal = status;
}

}  // namespace voma::test
