/*
 * Plays the update server for the tests. Setters store the manifest and the installer under a
 * mutex, and the request handlers read them under the same mutex, since requests are answered on
 * other threads than the test's. Streaming goes on after a handler has returned, so it works on
 * its own copy of the body and on two atomics: one ends the streams, the other counts endless
 * bytes.
 */
#pragma once
// A loopback update feed over HTTPS with a certificate only the tests trust:
// "/latest.json" answers the manifest set last, "/setup.exe" streams the installer
// set last in chunks, or an endless body until the feed is torn down.
#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "domain/tests/loopback_server.h"

namespace voma::test {

inline const std::string kUpdateFixtures = VOMA_DOMAIN_FIXTURES;

inline std::string hexDigest(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

inline QList<QSslCertificate> loopbackFeedTrust() {
  QFile cert(QString::fromStdString(kUpdateFixtures + "/loopback_cert.pem"));
  // An unreadable certificate file gives an empty list, not an error.
  return cert.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(cert.readAll()) : QList<QSslCertificate>{};
}

// The feed: "/latest.json" answers the manifest set last; "/setup.exe" the body
// set last, streamed in chunks; an endless body streams until the test ends.
class LoopbackUpdateFeed {
 public:
  LoopbackUpdateFeed() : server_((kUpdateFixtures + "/loopback_cert.pem").c_str(), (kUpdateFixtures + "/loopback_key.pem").c_str()) {
    server_.Get("/latest.json", [this](const httplib::Request&, httplib::Response& r) {
      std::lock_guard lock(mutex_);
      ++manifestRequests_;
      r.set_content(manifest_, "application/json");
    });
    server_.Get("/setup.exe", [this](const httplib::Request&, httplib::Response& r) {
      std::string body;
      bool endless = false;
      {
        // Copied under the lock, so a later serveInstaller() does not change a response already
        // being streamed.
        std::lock_guard lock(mutex_);
        ++installerRequests_;
        body = installer_;
        endless = endless_;
      }
      r.set_chunked_content_provider("application/octet-stream", [this, body, endless](size_t offset, httplib::DataSink& sink) {
        // Returning false breaks the response off; an endless stream has no other end on the
        // feed's side.
        if (released_) return false;
        if (endless) {
          // Each call sends the first 4,096 bytes again, so an endless body must hold at least
          // that many. They are counted before the write, whether or not it succeeds.
          sent_ += 4096;
          return sink.write(body.data(), 4096);
        }
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        // A body of 200,000 bytes goes out as twelve chunks of 16,384 and a last one of 3,392.
        const size_t length = std::min<size_t>(16 * 1024, body.size() - offset);
        return sink.write(body.data() + offset, length);
      });
    });
    // Comes after both routes are registered.
    running_.emplace(server_);
  }
  ~LoopbackUpdateFeed() {
    // Set before the server is torn down, so that a running endless stream lets go. The reset is
    // explicit because the mutex and strings the handlers use are declared after running_ and
    // would otherwise be destroyed before it.
    released_ = true;
    running_.reset();
  }

  void announce(const std::string& version, const std::string& digest, std::int64_t size, const std::string& notes = "") {
    std::lock_guard lock(mutex_);
    manifest_ = nlohmannLike(version, digest, size, notes);
  }
  void announceRaw(std::string manifest) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(manifest);
  }
  void serveInstaller(std::string bytes, bool endless = false) {
    std::lock_guard lock(mutex_);
    installer_ = std::move(bytes);
    endless_ = endless;
  }
  int manifestRequests() {
    std::lock_guard lock(mutex_);
    return manifestRequests_;
  }
  int installerRequests() {
    std::lock_guard lock(mutex_);
    return installerRequests_;
  }
  std::int64_t endlessBytesSent() const { return sent_; }

  QUrl url(const char* path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(running_->port()).arg(QLatin1String(path)));
  }

 private:
  static std::string nlohmannLike(const std::string& version, const std::string& digest, std::int64_t size,
                                  const std::string& notes) {
    // The values are pasted in without escaping, so they must not contain quotes or backslashes.
    // The installer's address is relative and leaves the port out.
    return R"({"version":")" + version + R"(","url":"/setup.exe","sha256":")" + digest + R"(","size":)" +
           std::to_string(size) + R"(,"notes":")" + notes + R"("})";
  }

  httplib::SSLServer server_;
  std::optional<LoopbackServer> running_;
  std::mutex mutex_;
  std::string manifest_;
  std::string installer_;
  bool endless_ = false;
  int manifestRequests_ = 0;
  int installerRequests_ = 0;
  std::atomic<bool> released_{false};
  std::atomic<std::int64_t> sent_{0};
};

}  // namespace voma::test
