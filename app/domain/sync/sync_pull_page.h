#pragma once
// One page of a book's operations from the server, for the whole book or one
// bucket. Pages ask for up to 1024 operations; a server that refuses that size
// (400 or 413), or a link that drops, gets 128 from then on for as long as the
// client lasts.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <string>

#include "domain/sync/sync_book_keys.h"
#include "domain/sync/sync_device.h"
#include "domain/sync/sync_transport.h"

namespace voma {

class CloudSyncClient;

inline constexpr std::int64_t kSyncPageLimit = 1024;
inline constexpr std::int64_t kSyncSmallPageLimit = 128;

// The server's reply, whatever its status. A connect failure is tried three
// times in all; the last one, and any other transport failure, is thrown.
QCoro::Task<SyncReply> pullSyncPage(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                    std::int64_t after, std::string bucketId);

}  // namespace voma
