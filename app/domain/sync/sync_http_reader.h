#pragma once
// Reads one HTTP/1.1 reply from the bytes of a connection as they arrive: the
// status line, the headers and a body framed by its length, by chunks, or by the
// end of the connection. Interim 1xx replies are passed over. The body is held to
// a limit while it arrives, so a reply that never ends stops at it.
#include <QByteArray>

#include <map>

namespace voma {

class SyncHttpReader {
 public:
  enum class Step { more, done, broken, tooLarge };

  // A body longer than `bodyLimit` bytes ends the reading with `tooLarge`: a declared
  // length or chunk size past it at once, a body that runs to the connection's end
  // once it grows past it.
  explicit SyncHttpReader(qint64 bodyLimit) : bodyLimit_(bodyLimit) {}

  // Takes the next bytes; `done` once the reply is whole.
  Step feed(const QByteArray& bytes);
  // The connection ended: whole only when the body runs to the end of it.
  Step ended();

  bool headersRead() const { return phase_ > Phase::headers; }
  bool gotBytes() const { return gotBytes_; }
  int status() const { return status_; }
  // A header's value by its lower-case name; empty when absent.
  QByteArray header(const QByteArray& lowerName) const;
  const QByteArray& body() const { return body_; }
  // The connection may carry another request after this reply.
  bool reusable() const;

 private:
  enum class Phase { statusLine, headers, sized, chunkSize, chunkData, trailers, toClose, done };

  Step parse();
  bool takeLine(QByteArray& line);
  Step startBody();
  Step readStatusLine(const QByteArray& line);
  Step readHeader(const QByteArray& line);
  Step readChunkSize(const QByteArray& line);
  bool fits(qint64 more) const { return more <= bodyLimit_ - body_.size(); }

  qint64 bodyLimit_;

  Phase phase_ = Phase::statusLine;
  QByteArray pending_;
  QByteArray body_;
  std::map<QByteArray, QByteArray> headers_;
  int status_ = 0;
  bool http10_ = false;
  bool gotBytes_ = false;
  bool toClose_ = false;  // the body ran to the end of the connection
  bool broken_ = false;   // the bytes were not one well-framed reply
  qint64 left_ = 0;  // bytes of the sized body or the current chunk still to come
};

}  // namespace voma
