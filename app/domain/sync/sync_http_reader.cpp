/*
 * Parses a reply incrementally as a state machine. feed() appends to pending_, and parse() loops
 * over the phases, consuming whole lines or body bytes, until it runs short of input or reaches an
 * end. startBody() picks the body's framing once the blank line after the headers is read. A body
 * without declared framing can only be completed by ended(), which the owner calls when the
 * connection closes.
 */
#include "domain/sync/sync_http_reader.h"

#include <QList>

#include <algorithm>

namespace voma {
namespace {

// Generous bounds: a sync server's status line and headers are a few hundred bytes.
constexpr qsizetype kLongestLine = 16 * 1024;
// Checked before a header is stored: with 200 distinct names held, the next header line breaks the
// reply, even if it repeats a name.
constexpr std::size_t kMostHeaders = 200;

}  // namespace

SyncHttpReader::Step SyncHttpReader::feed(const QByteArray& bytes) {
  if (!bytes.isEmpty()) gotBytes_ = true;
  pending_.append(bytes);
  const Step step = parse();
  if (step == Step::broken || step == Step::tooLarge) broken_ = true;
  return step;
}

// A reply that was already whole stays done when the connection closes; a sized or chunked body
// still short of bytes is broken.
SyncHttpReader::Step SyncHttpReader::ended() {
  if (phase_ == Phase::done) return Step::done;
  if (phase_ != Phase::toClose) return Step::broken;
  phase_ = Phase::done;
  toClose_ = true;
  return Step::done;
}

QByteArray SyncHttpReader::header(const QByteArray& lowerName) const {
  const auto found = headers_.find(lowerName);
  return found == headers_.end() ? QByteArray() : found->second;
}

// An HTTP/1.0 reply rules out reuse whatever its connection header says.
bool SyncHttpReader::reusable() const {
  if (phase_ != Phase::done || http10_ || toClose_ || broken_) return false;
  return !header("connection").toLower().contains("close");
}

// Without a line end pending_ stays untouched, so a partial line such as "HTTP/1.1 20" is tried
// again once more bytes arrive.
bool SyncHttpReader::takeLine(QByteArray& line) {
  const qsizetype end = pending_.indexOf("\r\n");
  if (end < 0) return false;
  line = pending_.left(end);
  pending_.remove(0, end + 2);
  return true;
}

SyncHttpReader::Step SyncHttpReader::parse() {
  for (;;) {
    QByteArray line;
    switch (phase_) {
      case Phase::statusLine:
      case Phase::headers:
      case Phase::chunkSize:
      case Phase::trailers: {
        if (!takeLine(line)) return pending_.size() > kLongestLine ? Step::broken : Step::more;
        Step step = Step::more;
        if (phase_ == Phase::statusLine) step = readStatusLine(line);
        else if (phase_ == Phase::headers) step = readHeader(line);
        else if (phase_ == Phase::chunkSize) step = readChunkSize(line);
        else if (line.isEmpty()) phase_ = Phase::done;
        // From a line reader, more means carry on in the phase it has set, not wait for bytes; the
        // loop goes round again.
        if (step != Step::more) return step;
        break;
      }
      case Phase::sized:
      case Phase::chunkData: {
        // With left_ at 10 and 4 bytes pending, 4 move to the body and left_ drops to 6. A
        // declared length of 0 takes nothing and completes at once.
        const qsizetype take = static_cast<qsizetype>(std::min<qint64>(left_, pending_.size()));
        body_.append(pending_.left(take));
        pending_.remove(0, take);
        left_ -= take;
        if (left_ > 0) return Step::more;
        if (phase_ == Phase::sized) {
          phase_ = Phase::done;
          break;
        }
        // The line end after a chunk may come in a later feed; this case is then entered again
        // with left_ at 0, takes nothing and repeats the check.
        if (pending_.size() < 2) return Step::more;
        if (!pending_.startsWith("\r\n")) return Step::broken;
        pending_.remove(0, 2);
        phase_ = Phase::chunkSize;
        break;
      }
      case Phase::toClose:
        // Tested before appending, so body_ does not grow past the limit.
        if (!fits(pending_.size())) return Step::tooLarge;
        body_.append(pending_);
        pending_.clear();
        return Step::more;
      case Phase::done:
        // Bytes past the reply mean the framing was not what it said.
        return pending_.isEmpty() ? Step::done : Step::broken;
    }
  }
}

SyncHttpReader::Step SyncHttpReader::readStatusLine(const QByteArray& line) {
  // "HTTP/1.1 200 OK"
  const QList<QByteArray> parts = line.split(' ');
  if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.")) return Step::broken;
  bool ok = false;
  const int status = parts[1].toInt(&ok);
  if (!ok || status < 100 || status > 999) return Step::broken;
  status_ = status;
  http10_ = parts[0] == "HTTP/1.0";
  // Drops the headers of an interim reply, so they cannot mix with those of the real one.
  headers_.clear();
  phase_ = Phase::headers;
  return Step::more;
}

SyncHttpReader::Step SyncHttpReader::readHeader(const QByteArray& line) {
  if (line.isEmpty()) return startBody();
  const qsizetype colon = line.indexOf(':');
  if (colon <= 0 || headers_.size() >= kMostHeaders) return Step::broken;
  // Repeated headers are joined with a comma. Two content-length lines of 5 become "5, 5", which
  // startBody() cannot read as a number and answers with broken.
  QByteArray& value = headers_[line.left(colon).trimmed().toLower()];
  const QByteArray more = line.mid(colon + 1).trimmed();
  value = value.isEmpty() ? more : value + ", " + more;
  return Step::more;
}

SyncHttpReader::Step SyncHttpReader::startBody() {
  // An interim reply ("100 Continue") is followed by the real one.
  if (status_ >= 100 && status_ < 200) {
    phase_ = Phase::statusLine;
    return Step::more;
  }
  // These statuses carry no body, so any length header they have must not make the reader wait for
  // one.
  if (status_ == 204 || status_ == 304) {
    phase_ = Phase::done;
    return Step::more;
  }
  // Looked at before content-length, so chunked framing wins when a reply has both.
  if (header("transfer-encoding").toLower().contains("chunked")) {
    phase_ = Phase::chunkSize;
    return Step::more;
  }
  const QByteArray length = header("content-length");
  if (length.isEmpty()) {
    phase_ = Phase::toClose;
    return Step::more;
  }
  bool ok = false;
  left_ = length.toLongLong(&ok);
  if (!ok || left_ < 0) return Step::broken;
  if (!fits(left_)) return Step::tooLarge;
  phase_ = Phase::sized;
  return Step::more;
}

SyncHttpReader::Step SyncHttpReader::readChunkSize(const QByteArray& line) {
  const qsizetype extension = line.indexOf(';');
  bool ok = false;
  // Sizes are hexadecimal and may carry an extension: "1A;x=1" gives 26.
  left_ = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&ok, 16);
  if (!ok || left_ < 0) return Step::broken;
  // fits() counts the chunks already gathered: with a limit of 100 and 90 bytes held, a chunk of
  // 16 is too large.
  if (!fits(left_)) return Step::tooLarge;
  phase_ = left_ == 0 ? Phase::trailers : Phase::chunkData;
  return Step::more;
}

}  // namespace voma
