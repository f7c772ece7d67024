#pragma once
// One GET from the update feed, run to its end on the calling worker thread (it
// runs an event loop of its own, so the UI thread never waits on the network).
// HTTPS only, no redirects followed, a time limit on the answer and on every
// pause between body chunks.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>

namespace voma {

struct UpdateHttpOptions {
  // From opening the connection to the response head.
  std::chrono::milliseconds answerLimit{30'000};
  // Between two chunks of the body.
  std::chrono::milliseconds idleLimit{30'000};
  // Trusted besides the platform's own authorities; loopback tests add theirs.
  QList<QSslCertificate> extraCaCertificates;
};

// Shared by the worker and whoever waits for it: a cancel request goes in, the
// count of body bytes received comes out.
struct UpdateTransfer {
  std::atomic<bool> cancelled{false};
  std::atomic<std::int64_t> received{0};
};

// Hands every body chunk to `chunk`, in order, once the answer is known to be a
// 200. Throws UpdateFailure ("HTTPS required", "Update server returned " + status,
// time-outs and connection failures) or whatever `chunk` threw, which ends the
// transfer at once.
void getFromUpdateFeed(const QUrl& url, const UpdateHttpOptions& options, UpdateTransfer& transfer,
                       const std::function<void(const QByteArray&)>& chunk);

// The manifest's bytes; more than 1,048,576 of them fail with "Manifest too large"
// as soon as the count passes the limit.
QByteArray readUpdateManifest(const QUrl& url, const UpdateHttpOptions& options, UpdateTransfer& transfer);

}  // namespace voma
