#include "domain/sync/sync_pinned_client.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

#include "domain/common/completer.h"
#include "domain/pairing/cloud_address.h"
#include "domain/sync/sync_http_reader.h"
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

struct SocketDeleter {
  void operator()(QSslSocket* socket) const {
    socket->abort();
    socket->deleteLater();
  }
};
using Socket = std::unique_ptr<QSslSocket, SocketDeleter>;

// The request's head as it goes on the wire: the target exactly as signed, the
// host, the caller's headers and the body's length. The body follows it as is.
QByteArray requestHead(const QByteArray& method, const QUrl& url,
                       const std::vector<std::pair<QByteArray, QByteArray>>& headers,
                       const std::optional<QByteArray>& body) {
  QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toUtf8();
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (url.port(443) != 443) host += ":" + QByteArray::number(url.port());
  QByteArray head = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  if (body || method == "POST" || method == "PUT") {
    head += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\n";
  }
  head += "\r\n";
  return head;
}

// How much of a request is handed to the socket at a time. The socket encrypts
// and copies what it holds in one turn of the event loop: a push's megabyte at
// once held the UI thread for tens of milliseconds.
constexpr qsizetype kWriteSlice = 64 * 1024;

// One request on one connection, driven by the socket's signals: the pin at the
// handshake, the three time limits, and the reply read as it comes. It ends once,
// and its end is announced from the event loop, never from inside a socket slot.
class Exchange : public QObject {
 public:
  enum class End { reply, connect, notHttp };

  Exchange(QSslSocket* socket, std::string pin, SyncTimeLimits limits, qint64 bodyLimit, QByteArray head,
           QByteArray body, bool fresh)
      : socket_(socket),
        pin_(std::move(pin)),
        limits_(limits),
        head_(std::move(head)),
        body_(std::move(body)),
        reader_(bodyLimit) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { finish(End::connect); });
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>&) {
      // Only the pin decides; the chain and the host name mean nothing here.
      if (syncCertificateMatches(socket_->peerCertificate(), pin_)) socket_->ignoreSslErrors();
    });
    connect(socket, &QSslSocket::encrypted, this, [this] {
      if (!syncCertificateMatches(socket_->peerCertificate(), pin_)) return finish(End::connect);
      write();
    });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
      if (!reader_.gotBytes()) timer_.start(limits_.headers);
      writeSlice();
    });
    connect(socket, &QSslSocket::readyRead, this, [this] { read(); });
    connect(socket, &QSslSocket::disconnected, this, [this] { ended(); });
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { ended(); });
    if (fresh) {
      timer_.start(limits_.connect);
    } else {
      // A kept-alive connection has no handshake to wait for.
      QMetaObject::invokeMethod(this, [this] { write(); }, Qt::QueuedConnection);
    }
  }

  Completer finished;
  End end = End::connect;
  const SyncHttpReader& reader() const { return reader_; }

 private:
  void write() {
    if (done_) return;
    timer_.start(limits_.headers);
    socket_->write(head_);
    headWritten_ = true;
    writeSlice();
  }

  // The body's next slice once the socket has sent most of what it was given.
  // The handshake's bytes are reported written too, before the head is.
  void writeSlice() {
    if (done_ || !headWritten_ || written_ == body_.size()) return;
    if (socket_->bytesToWrite() + socket_->encryptedBytesToWrite() >= kWriteSlice) return;
    const qsizetype size = std::min(kWriteSlice, body_.size() - written_);
    socket_->write(body_.constData() + written_, size);
    written_ += size;
  }

  void read() {
    if (done_) return;
    const SyncHttpReader::Step step = reader_.feed(socket_->readAll());
    if (reader_.gotBytes()) timer_.start(limits_.body);
    if (step == SyncHttpReader::Step::done) return finish(End::reply);
    if (step == SyncHttpReader::Step::broken) return finish(End::notHttp);
    // Cut off like a dropped connection: the caller's retry asks for less.
    if (step == SyncHttpReader::Step::tooLarge) return finish(End::connect);
  }

  // The connection went: a reply that runs to its end is whole, anything else
  // is a failure of the connection.
  void ended() {
    if (done_) return;
    read();
    if (done_) return;
    finish(reader_.ended() == SyncHttpReader::Step::done ? End::reply : End::connect);
  }

  void finish(End how) {
    if (done_) return;
    done_ = true;
    end = how;
    timer_.stop();
    QObject::disconnect(socket_, nullptr, this, nullptr);
    // Not on this object: the resumed coroutine ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = finished]() mutable { done.complete(); },
                              Qt::QueuedConnection);
  }

  QSslSocket* socket_;
  std::string pin_;
  SyncTimeLimits limits_;
  QByteArray head_;
  QByteArray body_;
  bool headWritten_ = false;
  qsizetype written_ = 0;  // of the body
  QTimer timer_;
  SyncHttpReader reader_;
  bool done_ = false;
};

}  // namespace

// Connections that finished a reply and may carry the next request.
struct SyncPinnedClient::Pool {
  std::vector<Socket> idle;
  bool closed = false;

  // An idle connection the server has not closed meanwhile, or none.
  Socket take() {
    while (!idle.empty()) {
      Socket socket = std::move(idle.back());
      idle.pop_back();
      if (socket->state() == QAbstractSocket::ConnectedState && socket->isEncrypted() &&
          socket->bytesAvailable() == 0) {
        return socket;
      }
    }
    return nullptr;
  }
};

SyncPinnedClient::SyncPinnedClient(std::string pin) : pin_(std::move(pin)), pool_(std::make_shared<Pool>()) {}

SyncPinnedClient::~SyncPinnedClient() {
  // Closes the kept-alive connections now; running exchanges close theirs at the end.
  pool_->closed = true;
  pool_->idle.clear();
}

QCoro::Task<SyncRawReply> SyncPinnedClient::exchange(QByteArray method, QUrl url,
                                                     std::vector<std::pair<QByteArray, QByteArray>> headers,
                                                     std::optional<QByteArray> body, SyncTimeLimits limits,
                                                     qint64 bodyLimit) {
  // Held by the coroutine too: a client dropped meanwhile must not take it away.
  const std::shared_ptr<Pool> pool = pool_;
  Socket socket = pool->take();
  const bool fresh = !socket;
  if (fresh) {
    socket.reset(new QSslSocket);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({});  // the pin is the only trust
    socket->setSslConfiguration(tls);
  }
  Exchange run(socket.get(), pin_, limits, bodyLimit, requestHead(method, url, headers, body),
               body.value_or(QByteArray()), fresh);
  if (fresh) socket->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
  co_await run.finished;

  if (run.end == Exchange::End::connect) throw CloudSyncException("connect");
  if (run.end == Exchange::End::notHttp) throw std::runtime_error("the server's reply is not HTTP");
  const SyncHttpReader& reader = run.reader();
  SyncRawReply reply{reader.status(), reader.body(), reader.header("x-voma-bucket")};
  if (reader.reusable() && !pool->closed && socket->state() == QAbstractSocket::ConnectedState) {
    pool->idle.push_back(std::move(socket));
  }
  co_return reply;
}

}  // namespace voma
