#pragma once
// Answering other devices' requests for bucket keys: a device granted a bucket
// without a wrapped key asks through the server, and a device that holds the key
// wraps it again to the asker. Requests come in pages of 128 after a cursor kept
// in the book's sync state, at most 8 pages a call.
#include <QCoro/QCoroTask>

#include "domain/sync/server_book_keys.h"

namespace voma {

// Answers only askers whose (device id, key) is among the known ones; the others
// are skipped with a log line and the cursor still moves past them. Saves the
// state after every page. Transport and store failures are thrown.
QCoro::Task<KeyRepair> repairBookKeys(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                      KnownDeviceKeys known, Json& state, BucketKeys& keys);

}  // namespace voma
