/*
 * Builds a book's requests, hands them to the client's send, and turns replies and exceptions into
 * JSON or a code word.
 */
#include "domain/sync/sync_book_requests.h"

#include "domain/sync/cloud_sync_client.h"

namespace voma {

QCoro::Task<SyncReply> sendBookRequest(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                       std::string method, std::string tail, std::optional<Json> body) {
  SyncSendOptions options;
  // Without a body the options keep their defaults; a body holding JSON null is still sent, as the
  // text "null".
  if (body) {
    const std::string text = body->dump();
    options.body = Bytes(text.begin(), text.end());
  }
  std::string path = "/v1/books/" + place.bookId + tail;
  co_return co_await client.send(std::move(place.server), std::move(device), std::move(method), std::move(path),
                                 std::move(place.pin), std::move(options));
}

// Exceptions are switched off here, so callers test is_discarded() instead of catching a parse
// error.
Json syncReplyJson(const SyncReply& reply) { return Json::parse(reply.text, nullptr, false); }

std::string syncFailureWord(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CloudSyncException& e) {
    return e.code;
  } catch (const std::exception& e) {
    return e.what();
  }
}

bool syncPlaceReady(const SyncBookPlace& place) { return !place.server.empty() && !place.pin.empty(); }

}  // namespace voma
