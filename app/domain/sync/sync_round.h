#pragma once
// One phase of a book's sync round: the checks, the book put on the server or
// joined, its first buckets, document buckets, the grants merge, key requests and
// the owner note, then the push or the pull. Runs under the book's exclusive
// section and ends with a report for every outcome; only a sync state that cannot
// be read (the app lock holding it) is thrown.
#include <QCoro/QCoroTask>

#include "domain/sync/sync_book_args.h"
#include "domain/sync/sync_report.h"

namespace voma {

class CloudSyncClient;
class SyncBookKeys;

// The client, the keys and the arguments must outlive the returned task.
QCoro::Task<SyncReport> runSyncRound(CloudSyncClient& client, SyncBookKeys& bookKeys, const SyncBookArgs& args);

}  // namespace voma
