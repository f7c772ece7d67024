/*
 * Runs one GET to its end on the calling thread and turns the outcome into a normal return or an
 * exception. getFromUpdateFeed checks the address, then FeedRequest::run connects the reply's
 * signals and two timers and spins a local event loop. Exceptions must not pass through Qt's event
 * loop, so the handlers give failures to stop, which keeps the first one and aborts the reply; run
 * rethrows it after the loop. readUpdateManifest builds on this and collects the chunks up to its
 * limit.
 */
#include "domain/update/update_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <exception>
#include <memory>

#include "domain/update/update_failure.h"
#include "domain/update/update_release.h"

namespace voma {
namespace {

// The cancel flag is a bare atomic that sends no signal, so it is polled, and a cancel takes
// effect after about 50 ms at most.
constexpr std::chrono::milliseconds kCancelPoll{50};

QNetworkRequest requestFor(const QUrl& url, const UpdateHttpOptions& options) {
  QNetworkRequest request(url);
  // A redirect is answered as a failure, never followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!options.extraCaCertificates.isEmpty()) {
    // The certificates are added to a copy of the default configuration, which keeps the
    // platform's authorities trusted.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(options.extraCaCertificates);
    request.setSslConfiguration(tls);
  }
  return request;
}

// Gives 0 while no status is known, because a missing attribute converts to 0.
int statusOf(const QNetworkReply& reply) { return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

UpdateFailure statusFailure(int status) { return UpdateFailure("Update server returned " + std::to_string(status)); }

// One request's run, from sending to the last chunk.
class FeedRequest {
 public:
  FeedRequest(const UpdateHttpOptions& options, UpdateTransfer& transfer,
              const std::function<void(const QByteArray&)>& chunk)
      : options_(options), transfer_(transfer), chunk_(chunk) {}

  void run(const QUrl& url) {
    QNetworkAccessManager client;
    std::unique_ptr<QNetworkReply> reply(client.get(requestFor(url, options_)));
    reply_ = reply.get();
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, reply_, [this] { stop(UpdateFailure("Update server did not answer in time")); });
    QTimer cancelWatch;
    QObject::connect(&cancelWatch, &QTimer::timeout, reply_, [this] {
      if (transfer_.cancelled) stop(UpdateFailure("Update cancelled"));
    });
    // From the head on, only the pauses between chunks are limited.
    QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_, [this, &idle] {
      // Starting a running timer restarts it, so the first call replaces the answer limit and
      // later ones push the pause deadline back.
      idle.start(options_.idleLimit);
      checkHead();
    });
    QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this, &idle] {
      idle.start(options_.idleLimit);
      takeBody();
    });
    QObject::connect(reply_, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start(options_.answerLimit);
    cancelWatch.start(kCancelPoll);
    // If the reply has already finished, its signal will not come again and the loop would never
    // quit.
    if (!reply_->isFinished()) loop.exec();
    idle.stop();
    cancelWatch.stop();
    // Bytes still unread at the end are delivered here. An abort leaves an error on the reply too,
    // so finalCheck runs only when no failure is stored; otherwise it would hide the real reason.
    if (!failure_) takeBody();
    if (!failure_) finalCheck();
    reply_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void stop(const std::exception_ptr& failure) {
    // The first failure wins, since aborting can set off further signals whose failures are mere
    // consequences. The abort also makes the reply finish, which quits the loop.
    if (failure_) return;
    failure_ = failure;
    if (!reply_->isFinished()) reply_->abort();
  }
  template <class E>
  void stop(const E& failure) {
    stop(std::make_exception_ptr(failure));
  }

  void checkHead() {
    if (headChecked_ || failure_) return;
    const int status = statusOf(*reply_);
    // Without a status yet, headChecked_ stays false and the next signal tries again.
    if (status == 0) return;
    headChecked_ = true;
    if (status != 200) stop(statusFailure(status));
  }

  void takeBody() {
    // The head is checked before any byte is read, so the body of an error answer never reaches
    // chunk_.
    checkHead();
    if (failure_ || !headChecked_) return;
    const QByteArray data = reply_->readAll();
    if (data.isEmpty()) return;
    try {
      chunk_(data);
    } catch (...) {
      stop(std::current_exception());
    }
  }

  void finalCheck() {
    if (reply_->error() != QNetworkReply::NoError) {
      // Qt reports an error for answers such as 404 as well, so the status goes first: the text is
      // then "Update server returned 404" and not a connection failure.
      const int status = statusOf(*reply_);
      if (status != 0 && status != 200) throw statusFailure(status);
      throw UpdateFailure("Update connection failed: " + reply_->errorString().toStdString());
    }
    if (statusOf(*reply_) != 200) throw statusFailure(statusOf(*reply_));
  }

  const UpdateHttpOptions& options_;
  UpdateTransfer& transfer_;
  const std::function<void(const QByteArray&)>& chunk_;
  QNetworkReply* reply_ = nullptr;
  bool headChecked_ = false;
  std::exception_ptr failure_;
};

}  // namespace

void getFromUpdateFeed(const QUrl& url, const UpdateHttpOptions& options, UpdateTransfer& transfer,
                       const std::function<void(const QByteArray&)>& chunk) {
  if (url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()) throw UpdateFailure("HTTPS required");
  FeedRequest(options, transfer, chunk).run(url);
}

QByteArray readUpdateManifest(const QUrl& url, const UpdateHttpOptions& options, UpdateTransfer& transfer) {
  QByteArray body;
  getFromUpdateFeed(url, options, transfer, [&](const QByteArray& chunk) {
    transfer.received += chunk.size();
    // Checked before appending, so body never grows past the limit, whereas received already
    // includes the refused chunk.
    if (body.size() + chunk.size() > kMaxUpdateManifestBytes) throw UpdateFailure("Manifest too large");
    body.append(chunk);
  });
  return body;
}

}  // namespace voma
