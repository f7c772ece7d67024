/*
 * Tests a private server's address and reads its cloud id over a connection checked against a
 * pinned certificate. Both paths filter the address with usableUrl and run one GET through
 * exchangeOnce, where a ReachWatch follows the reply's signals and its findings become an
 * Exchange. A probe ends as soon as a status arrives, while the identity read waits for the whole
 * body. probeCloudReachForSave repeats the probe for LAN hosts within a window timed by a
 * ReachClock.
 */
#include "domain/sync/cloud_reach.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>

#include "domain/common/json.h"
#include "domain/pairing/cloud_address.h"
#include "domain/sync/sync_pinned_client.h"
#include "domain/sync/sync_transport.h"

namespace voma {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdentityStepLimit = 5s;
constexpr auto kLanWindow = 20s;
constexpr auto kLanAttemptLimit = 4s;
constexpr auto kLanPause = 400ms;
constexpr auto kLanSlowAttempt = 2s;
constexpr auto kLanLeastLeft = 200ms;

class SteadyReachClock : public ReachClock {
 public:
  std::chrono::milliseconds now() override {
    // A steady clock keeps the retry window right when the system time is changed meanwhile.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
  QCoro::Task<void> wait(std::chrono::milliseconds time) override { co_await QCoro::sleepFor(time); }
};

// Watches one exchange: the pin at the handshake, a time limit for each step, and
// either the first status (a probe) or a body of bounded size.
class ReachWatch : public QObject {
 public:
  // The reply is the watch's parent, so the watch is deleted with it and needs no owner. The timer
  // already runs from the constructor, so connecting and the handshake count as the first step.
  ReachWatch(QNetworkReply* reply, std::string pin, std::chrono::milliseconds step, bool headOnly)
      : QObject(reply), reply_(reply), pin_(std::move(pin)), step_(step), headOnly_(headOnly) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { stop(); });
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>&) {
      // A pinned certificate may well be self-signed, so a match overrides Qt's errors. On a
      // mismatch nothing is ignored and Qt fails the handshake by itself, which is why stop() is
      // not called.
      if (syncCertificateMatches(reply_->sslConfiguration().peerCertificate(), pin_)) {
        reply_->ignoreSslErrors();
      } else {
        refused_ = true;
      }
    });
    connect(reply, &QNetworkReply::encrypted, this, [this] {
      // Checked again because a certificate the system accepts raises no sslErrors, yet may still
      // differ from the pin.
      if (!syncCertificateMatches(reply_->sslConfiguration().peerCertificate(), pin_)) {
        refused_ = true;
        return stop();
      }
      // Each sign of progress restarts the timer, so the limit bounds one silent step and not the
      // whole exchange.
      timer_.start(step_);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
      const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (status.isValid()) status_ = status.toInt();
      // For a probe this is the successful end: the status is stored first, and stopped_ is then
      // set as well.
      if (headOnly_) return stop();
      timer_.start(step_);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] {
      // Nothing reads from the reply until it has finished, so the bytes available are all those
      // received so far.
      if (reply_->bytesAvailable() > static_cast<qint64>(kCloudIdentityMaxBytes)) {
        tooLarge_ = true;
        return stop();
      }
      timer_.start(step_);
    });
    timer_.start(step_);
  }

  bool refused() const { return refused_; }
  bool stopped() const { return stopped_; }
  bool tooLarge() const { return tooLarge_; }
  int status() const { return status_; }

 private:
  void stop() {
    stopped_ = true;
    timer_.stop();
    // Queued, so the reply is not aborted inside its own signal. The abort finishes the reply,
    // which resumes the coroutine waiting on it.
    QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
  }

  QNetworkReply* reply_;
  std::string pin_;
  std::chrono::milliseconds step_;
  bool headOnly_;
  QTimer timer_;
  bool refused_ = false;
  bool stopped_ = false;
  bool tooLarge_ = false;
  int status_ = 0;
};

struct Exchange {
  int status = 0;  // 0: no HTTP answer
  bool refused = false;
  std::optional<QByteArray> body;  // a whole body within the size limit
};

QCoro::Task<Exchange> exchangeOnce(QUrl url, std::string pin, std::chrono::milliseconds step, bool headOnly) {
  // Both go later, never inside the reply's own signal that resumed this coroutine.
  const auto later = [](QObject* object) { object->deleteLater(); };
  std::unique_ptr<QNetworkAccessManager, decltype(later)> manager(new QNetworkAccessManager, later);
  // Declared after the manager and so released first: the reply is queued for deletion ahead of
  // the manager that made it.
  std::unique_ptr<QNetworkReply, decltype(later)> owned(manager->get(syncPinnedRequest(url)), later);
  QNetworkReply* reply = owned.get();
  auto* watch = new ReachWatch(reply, std::move(pin), step, headOnly);
  co_await reply;
  Exchange out;
  out.refused = watch->refused();
  out.status = watch->status();
  // An exchange cut short by the watch does not count as whole, even if a status came in.
  const bool whole = !watch->stopped() && reply->error() == QNetworkReply::NoError;
  if (!headOnly && whole) {
    const QByteArray body = reply->readAll();
    // Measured once more, as the watch looks at the size just when readyRead fires.
    if (body.size() <= static_cast<qsizetype>(kCloudIdentityMaxBytes)) out.body = body;
  }
  reply->abort();
  // Closes the connections now, not whenever the manager goes.
  manager->clearConnectionCache();
  co_return out;
}

std::optional<QUrl> usableUrl(const std::string& address) {
  if (!cloudEndpointAllowed(address)) return std::nullopt;
  QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url;
}

std::optional<std::string> cloudIdOf(const QByteArray& body) {
  const Json reply = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
  if (!reply.is_object()) return std::nullopt;
  // A missing field reads as null, which the string check below turns away.
  const Json id = reply.value("cloud_id", Json());
  if (!id.is_string()) return std::nullopt;
  static const QRegularExpression rule(QStringLiteral("^[a-zA-Z0-9_-]{16,128}$"));
  const std::string text = id.get<std::string>();
  if (!rule.match(QString::fromStdString(text)).hasMatch()) return std::nullopt;
  return text;
}

}  // namespace

ReachClock& steadyReachClock() {
  static SteadyReachClock clock;
  return clock;
}

QCoro::Task<std::optional<std::string>> readCloudIdentity(std::string pin, std::string address) {
  if (!usableUrl(address)) co_return std::nullopt;
  try {
    const QUrl url(QString::fromStdString(address + "/v1/cloud"));
    const Exchange exchange = co_await exchangeOnce(url, std::move(pin), kIdentityStepLimit, false);
    // A refused pin, a time-out and a wrong status all come out the same here: no id.
    if (exchange.status != 200 || !exchange.body) co_return std::nullopt;
    co_return cloudIdOf(*exchange.body);
  } catch (const std::exception&) {
  }
  co_return std::nullopt;
}

QCoro::Task<CloudReach> probeCloudReach(std::string pin, std::string address, std::chrono::milliseconds timeout) {
  std::optional<QUrl> url = usableUrl(address);
  if (!url) co_return CloudReach::failed;
  if (url->path().isEmpty()) url->setPath(QStringLiteral("/"));
  try {
    const Exchange exchange = co_await exchangeOnce(*url, std::move(pin), timeout, true);
    // Even a 404 or 500 proves that a server answered behind the pinned certificate, so any status
    // counts as reached.
    if (exchange.status >= 100) co_return CloudReach::ok;
    co_return exchange.refused ? CloudReach::pinMismatch : CloudReach::failed;
  } catch (const std::exception&) {
  }
  co_return CloudReach::failed;
}

// The clock is held by reference across suspensions and must outlive the task; pin and address are
// the coroutine's own copies.
QCoro::Task<CloudReach> probeCloudReachForSave(std::string pin, std::string address, ReachClock& clock) {
  if (!usableUrl(address)) co_return CloudReach::failed;  // nothing to wait for
  if (!cloudHostIsLan(address)) co_return co_await probeCloudReach(std::move(pin), std::move(address));
  const std::chrono::milliseconds start = clock.now();
  // Attempts are cut to what is left: 19 s into the window, the next one gets 1 s and not the
  // usual 4 s.
  const auto left = [&] { return std::chrono::milliseconds(kLanWindow) - (clock.now() - start); };
  while (left() >= kLanLeastLeft) {
    const std::chrono::milliseconds attemptStart = clock.now();
    const CloudReach reach =
        co_await probeCloudReach(pin, address, std::min<std::chrono::milliseconds>(left(), kLanAttemptLimit));
    // A pin mismatch ends the loop like a success does, since waiting would not change the
    // certificate.
    if (reach != CloudReach::failed) co_return reach;
    // An attempt of 2 s or more was not an immediate refusal, so the host is not taken for one
    // still starting. With under 400 ms left, the pause alone would use up the window.
    if (clock.now() - attemptStart >= kLanSlowAttempt || left() < 2 * kLanLeastLeft) break;
    co_await clock.wait(kLanPause);
  }
  co_return CloudReach::failed;
}

}  // namespace voma
