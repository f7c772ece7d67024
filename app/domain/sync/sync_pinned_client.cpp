#include "domain/sync/sync_pinned_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include "domain/pairing/cloud_address.h"
#include "domain/sync/sync_transport.h"

namespace voma {

bool syncCertificateMatches(const QSslCertificate& certificate, const std::string& pin) {
  if (certificate.isNull()) return false;
  const QByteArray der = certificate.toDer();
  return cloudCertPinOk(std::string_view(der.constData(), static_cast<std::size_t>(der.size())), pin);
}

QNetworkRequest syncPinnedRequest(const QUrl& url) {
  QNetworkRequest request(url);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates({});  // the pin is the only trust
  request.setSslConfiguration(tls);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  return request;
}

namespace {

// Failures of reaching the server at all, as opposed to what it answered.
bool isConnectionError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  return (code >= 1 && code <= 99) || (code >= 101 && code <= 199);
}

// Watches one reply: the pin at the handshake and the three time limits. Lives as
// a child of the reply, so it goes with it.
class ReplyWatch : public QObject {
 public:
  ReplyWatch(QNetworkReply* reply, std::string pin, SyncTimeLimits limits, bool connected)
      : QObject(reply), reply_(reply), pin_(std::move(pin)), limits_(limits) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { fail(); });
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>&) {
      // Only the pin decides; the chain and the host name mean nothing here.
      if (syncCertificateMatches(reply_->sslConfiguration().peerCertificate(), pin_)) reply_->ignoreSslErrors();
    });
    connect(reply, &QNetworkReply::encrypted, this, [this] {
      if (!syncCertificateMatches(reply_->sslConfiguration().peerCertificate(), pin_)) return fail();
      awaitHeaders();
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
      if (!inBody_ && total > 0 && sent == total) awaitHeaders();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
      inBody_ = true;
      timer_.start(limits_.body);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
      if (inBody_) timer_.start(limits_.body);
    });
    // A kept-alive connection has no handshake to wait for.
    timer_.start(connected ? limits_.headers : limits_.connect);
  }

  bool failed() const { return failed_; }

 private:
  void awaitHeaders() {
    if (!inBody_) timer_.start(limits_.headers);
  }
  void fail() {
    failed_ = true;
    timer_.stop();
    // Queued: the awaiting coroutine must not resume inside this watch's own slot.
    QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
  }

  QNetworkReply* reply_;
  std::string pin_;
  SyncTimeLimits limits_;
  QTimer timer_;
  bool inBody_ = false;
  bool failed_ = false;
};

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    reply->abort();
    reply->deleteLater();
  }
};

}  // namespace

SyncPinnedClient::SyncPinnedClient(std::string pin)
    : pin_(std::move(pin)), manager_(new QNetworkAccessManager, [](QNetworkAccessManager* m) { m->deleteLater(); }) {}

SyncPinnedClient::~SyncPinnedClient() {
  // Closes the kept-alive connections now rather than whenever the manager goes.
  manager_->clearConnectionCache();
}

QCoro::Task<SyncRawReply> SyncPinnedClient::exchange(QByteArray method, QUrl url,
                                                     std::vector<std::pair<QByteArray, QByteArray>> headers,
                                                     std::optional<QByteArray> body, SyncTimeLimits limits) {
  QNetworkRequest request = syncPinnedRequest(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // The manager is held by the coroutine too: a client dropped meanwhile must not
  // take it away under the reply.
  const std::shared_ptr<QNetworkAccessManager> manager = manager_;
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
      body ? manager->sendCustomRequest(request, method, *body) : manager->sendCustomRequest(request, method));
  auto* watch = new ReplyWatch(reply.get(), pin_, limits, connected_);
  co_await reply.get();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (watch->failed() || isConnectionError(reply->error())) throw CloudSyncException("connect");
  if (!status.isValid()) throw std::runtime_error("the server's reply is not HTTP");
  connected_ = true;
  co_return SyncRawReply{status.toInt(), reply->readAll(), reply->rawHeader("x-voma-bucket")};
}

}  // namespace voma
