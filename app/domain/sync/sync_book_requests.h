#pragma once
// The signed JSON requests the key operations of a book make, and how their
// failures become code words.
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <string>

#include "domain/common/json.h"
#include "domain/sync/sync_book_keys.h"
#include "domain/sync/sync_transport.h"

namespace voma {

// Named, not literal: GCC 12 mishandles array temporaries inside a co_await.
inline constexpr const char* kSyncGet = "GET";
inline constexpr const char* kSyncPut = "PUT";
inline constexpr const char* kSyncPost = "POST";
inline constexpr const char* kSyncDelete = "DELETE";

// One request to "/v1/books/<book>" followed by the tail, with a JSON body when given.
QCoro::Task<SyncReply> sendBookRequest(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                       std::string method, std::string tail, std::optional<Json> body = std::nullopt);

// The reply's body as JSON; a discarded value when it is none.
Json syncReplyJson(const SyncReply& reply);

// A failure as a code word: the sync client's word, "locked" from the app lock, else its text.
std::string syncFailureWord(std::exception_ptr failure);

// The place has both a server address and a pin.
bool syncPlaceReady(const SyncBookPlace& place);

}  // namespace voma
