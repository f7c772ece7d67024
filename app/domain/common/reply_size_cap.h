#pragma once
// Holds a network reply's body to a size while it arrives: a declared length past
// the cap ends the reply as soon as its headers are in, a body that grows past it
// as soon as it does, so a reply that never ends is stopped, not gathered.
#include <QNetworkReply>
#include <QObject>

namespace voma {

class ReplySizeCap {
 public:
  ReplySizeCap(QNetworkReply* reply, qint64 limit) : reply_(reply), limit_(limit) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watch_, [this] {
      const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
      if (declared.isValid()) check(declared.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &watch_, [this](qint64 received, qint64) {
      check(received);
    });
  }
  ReplySizeCap(const ReplySizeCap&) = delete;
  ReplySizeCap& operator=(const ReplySizeCap&) = delete;

  bool exceeded() const { return exceeded_; }

 private:
  void check(qint64 bytes) {
    if (exceeded_ || bytes <= limit_) return;
    exceeded_ = true;
    // After the signal, never inside the reply's own emission.
    QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
  }

  QNetworkReply* reply_;
  qint64 limit_;
  bool exceeded_ = false;
  QObject watch_;  // the connections go with the cap
};

}  // namespace voma
