#pragma once
// The client of the user's own sync server ("voma-sync/1"): every request signed
// by this device, sent over TLS pinned to the server's certificate. Made for one
// operation; lasting state lives in the secure key store (SyncSecrets) and in the
// process-wide per-book sections (sync_book_gate.h).
#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "domain/common/lifetime.h"
#include "domain/sync/sync_pinned_client.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/sync_transport.h"

namespace voma {

struct SyncSendOptions {
  bool binary = false;                     // the reply's body as bytes
  std::optional<Bytes> body;               // exact bytes to send
  std::optional<std::string> createToken;  // only when a book is created on the server
};

// The longest reply bodies read, so that a server that never stops sending fills
// no memory. A pull's page is the largest text reply: 1,024 operations, each a
// sealed record of at most 61,440 bytes written in Base64 (about 82,000 bytes),
// some 80 MiB at worst and about a megabyte as books go; a page that would pass
// the limit fails as a dropped connection does, and the pull then asks for pages
// of 128. A stored object is the largest bytes reply, 8 MiB + 64 sealed.
inline constexpr qint64 kSyncTextReplyMaxBytes = qint64{128} << 20;
inline constexpr qint64 kSyncBytesReplyMaxBytes = qint64{16} << 20;

struct SyncReplyLimits {
  qint64 text = kSyncTextReplyMaxBytes;
  qint64 bytes = kSyncBytesReplyMaxBytes;  // of a request whose reply is asked for as bytes
};

class CloudSyncClient {
 public:
  CloudSyncClient(std::shared_ptr<SecretStore> store, SyncAppLock lock);
  ~CloudSyncClient();

  SyncSecrets& secrets() { return secrets_; }
  void setTimeLimits(SyncTimeLimits limits) { limits_ = limits; }
  void setReplyLimits(SyncReplyLimits limits) { replyLimits_ = limits; }

  // While on, requests for one pin share a client and its kept-alive connections
  // (one sync run); turning it off closes the shared client.
  void setShareClient(bool on);

  // One signed request. An address cloudEndpointAllowed refuses throws
  // CloudSyncException("missing_server") and a device id that is no wire id
  // CloudSyncException("invalid"), both before anything is opened; connection,
  // TLS, pin and time-limit failures and a reply body past its limit throw
  // CloudSyncException("connect"); every
  // HTTP status is a reply. A text reply that is not UTF-8 throws std::runtime_error.
  QCoro::Task<SyncReply> send(std::string server, SyncDevice device, std::string method, std::string path,
                              std::string pin, SyncSendOptions options = {});

  // Ops page limits by "<server>|<pin>", for the pull.
  std::map<std::string, std::int64_t>& pageLimits() { return pageLimits_; }

 private:
  std::shared_ptr<SyncPinnedClient> borrowClient(const std::string& pin);
  void dropShared();

  SyncSecrets secrets_;
  SyncTimeLimits limits_;
  SyncReplyLimits replyLimits_;
  std::map<std::string, std::int64_t> pageLimits_;
  bool shareClient_ = false;
  std::shared_ptr<SyncPinnedClient> shared_;
  Lifetime lifetime_;
};

}  // namespace voma
