// A reply read as its bytes arrive, however the connection cuts them.
#include <gtest/gtest.h>

#include "domain/sync/sync_http_reader.h"

namespace voma {
namespace {

using Step = SyncHttpReader::Step;

// One reply as raw bytes, with the state the reader must be left in. The expectations hold for
// failures too: status is 0 when no status line was understood, and body is whatever arrived
// before the break.
struct ReadCase {
  const char* name;
  QByteArray wire;
  bool closes;  // the connection ends after the bytes
  Step end;
  int status;
  QByteArray body;
  bool reusable;
};

// Feeds the bytes one at a time, then the end of the connection when asked.
Step readAll(SyncHttpReader& reader, const ReadCase& c) {
  // Starting from more lets an empty wire skip the loop and still reach ended(), which is how
  // "nothing at all" comes out broken.
  Step step = Step::more;
  // done does not stop the feeding, so a byte after a complete reply still reaches the reader.
  // With Content-Length 1 and "ab", the "a" gives done and the "b" turns it into broken.
  const auto reading = [&step] { return step != Step::broken && step != Step::tooLarge; };
  for (qsizetype i = 0; i < c.wire.size() && reading(); ++i) step = reader.feed(c.wire.mid(i, 1));
  // A reply framed by its length or by chunks is done before the connection ends. Only one still
  // waiting for bytes is told of the end: that completes a reply without a length, but breaks one
  // that is 4 bytes into a promised 10.
  if (step == Step::more && c.closes) step = reader.ended();
  return step;
}

// Reuse needs both a clean end and a connection left open. A body that runs to the end of the
// connection, or a Connection: close header, is therefore done yet not reusable.
TEST(SyncHttpReader, RepliesFramedEveryWayAreReadWholeOrRefused) {
  const ReadCase cases[] = {
      {"sized", "HTTP/1.1 201 Created\r\nContent-Length: 5\r\nX-Voma-Bucket: acc-1\r\n\r\nhello", false, Step::done,
       201, "hello", true},
      {"chunked with an extension and a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nT: 1\r\n\r\n", false,
       Step::done, 200, "abcde", true},
      {"to the end of the connection", "HTTP/1.1 200 OK\r\n\r\nall of it", true, Step::done, 200, "all of it", false},
      {"interim reply first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}",
       false, Step::done, 404, "{}", true},
      {"no body", "HTTP/1.1 204 No Content\r\n\r\n", false, Step::done, 204, "", true},
      {"closed by the server", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", false, Step::done,
       200, "", false},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", true, Step::broken, 200, "half", false},
      {"cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", true, Step::broken, 200,
       "abc", false},
      {"nothing at all", "", true, Step::broken, 0, "", false},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n", false, Step::broken, 0, "", false},
      {"a bad length", "HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\n", false, Step::broken, 200, "", false},
      {"bytes past the reply", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab", false, Step::broken, 200, "a", false},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncHttpReader reader(1024);
    EXPECT_EQ(readAll(reader, c), c.end);
    EXPECT_EQ(reader.status(), c.status);
    EXPECT_EQ(reader.body(), c.body);
    EXPECT_EQ(reader.reusable(), c.reusable);
  }
}

// A limit of 4 bytes: each framing stops at the byte that passes it, or at once
// when its length says so, and the connection is not used again.
TEST(SyncHttpReader, ABodyPastTheLimitIsRefusedWhileItArrives) {
  // In "chunks past it" the first chunk brings the body to 2 bytes and the next announces 3. As 2
  // + 3 = 5 is over 4, nothing of that chunk is kept and the body stays "ab". Without a length the
  // reader can't know ahead, so "abcd" is kept and the "e" is refused.
  const ReadCase cases[] = {
      {"sized at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", false, Step::done, 200, "abcd", true},
      {"sized past it", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", false, Step::tooLarge, 200, "", false},
      {"a terabyte", "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n", false, Step::tooLarge, 200, "",
       false},
      {"chunks at the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n2\r\ncd\r\n0\r\n\r\n",
       false, Step::done, 200, "abcd", true},
      {"chunks past it", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n3\r\ncde\r\n", false,
       Step::tooLarge, 200, "ab", false},
      {"to the end at the limit", "HTTP/1.1 200 OK\r\n\r\nabcd", true, Step::done, 200, "abcd", false},
      {"to the end past it", "HTTP/1.1 200 OK\r\n\r\nabcde", true, Step::tooLarge, 200, "abcd", false},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncHttpReader reader(4);
    EXPECT_EQ(readAll(reader, c), c.end);
    EXPECT_EQ(reader.status(), c.status);
    EXPECT_EQ(reader.body(), c.body);
    EXPECT_EQ(reader.reusable(), c.reusable);
  }
}

// The whole reply goes in with one feed, unlike the byte-wise cases above. The name is sent in
// mixed case but asked for in lower case, and the blanks around the value are gone.
TEST(SyncHttpReader, HeadersAreFoundByTheirLowerCaseName) {
  SyncHttpReader reader(1024);
  ASSERT_EQ(reader.feed("HTTP/1.1 200 OK\r\nX-Voma-Bucket:  doc-1 \r\nContent-Length: 0\r\n\r\n"), Step::done);
  EXPECT_EQ(reader.header("x-voma-bucket"), "doc-1");
  EXPECT_TRUE(reader.header("x-other").isEmpty());
}

}  // namespace
}  // namespace voma
