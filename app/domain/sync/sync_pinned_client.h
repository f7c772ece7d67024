#pragma once
// An HTTPS client that trusts exactly one server certificate: the one whose DER
// SHA-256 equals the pin. No system roots, no redirects followed, the pin checked
// at the handshake before any request data leaves; a client for another pin is
// another client with its own connections. Connections are kept alive for the
// client's lifetime and closed with it. A request is written once: a connection
// that ends before its reply is a failure for the caller to judge, never a
// reason to send the same signed request again.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkRequest;
class QSslCertificate;

namespace voma {

// The certificate is the one the pin names.
bool syncCertificateMatches(const QSslCertificate& certificate, const std::string& pin);
// A request that trusts no certificate authority and follows no redirect: every
// certificate goes to the pin check.
QNetworkRequest syncPinnedRequest(const QUrl& url);

struct SyncTimeLimits {
  std::chrono::milliseconds connect{8'000};  // to an established connection
  std::chrono::milliseconds headers{15'000}; // from the request sent to the reply's headers
  std::chrono::milliseconds body{20'000};    // without a byte of the body
};

struct SyncRawReply {
  int status = 0;
  QByteArray body;
  QByteArray bucket;  // the "x-voma-bucket" header
};

class SyncPinnedClient {
 public:
  explicit SyncPinnedClient(std::string pin);
  ~SyncPinnedClient();
  SyncPinnedClient(const SyncPinnedClient&) = delete;
  SyncPinnedClient& operator=(const SyncPinnedClient&) = delete;

  const std::string& pin() const { return pin_; }

  // One exchange. Connection, TLS, pin and time-limit failures, a connection that
  // ends before the reply is whole, and a body longer than `bodyLimit` bytes (refused
  // while it arrives) throw CloudSyncException("connect"); an HTTP status is a reply,
  // whatever it is; a reply that is not HTTP throws std::runtime_error.
  QCoro::Task<SyncRawReply> exchange(QByteArray method, QUrl url, std::vector<std::pair<QByteArray, QByteArray>> headers,
                                     std::optional<QByteArray> body, SyncTimeLimits limits, qint64 bodyLimit);

 private:
  struct Pool;

  std::string pin_;
  // Shared with running exchanges, which hand their connection back when done.
  std::shared_ptr<Pool> pool_;
};

}  // namespace voma
