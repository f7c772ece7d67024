#pragma once
// The working state of one call of a book's sync round, shared by its common steps
// and by the push or pull phase it runs: the book's sync state as read at the start
// (changed in place, saved at the points each phase names), copies of its digests,
// pushed keys, bucket keys, self wraps and held buckets, and the grants' caps.
// Nothing of it outlives the call.
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "domain/sync/sync_book_args.h"
#include "domain/sync/sync_book_keys.h"
#include "domain/sync/sync_device.h"

namespace voma {

class CloudSyncClient;

struct SyncRoundWork {
  const SyncBookArgs& args;
  CloudSyncClient& client;
  SyncBookKeys& bookKeys;
  SyncBookPlace place;
  SyncDevice device;
  Json state;                                      // the book's sync state
  std::map<std::string, std::string> synced;       // plain key -> digest the server holds
  std::set<std::string> pushed;                    // plain keys sent at least once
  std::map<std::string, std::string> reportDigests;  // queue key -> digest, for reports
  BucketKeys keys;
  SelfWraps wraps;
  std::map<std::string, std::int64_t> heldBuckets;  // bucket id -> lowest seq not opened
  std::map<std::string, std::string> caps;          // bucket id -> "read" or "write"
  GrantMerge grants;                                // what the grants merge found
  QElapsedTimer stopwatch;                          // handed to yieldSyncFrame
  std::optional<std::string> accessError;           // the first refused member registration
  std::size_t syncedInText = 0;                     // digests in the state's text last saved

  // The report of a call that stops on an error word (logged, folded, with every
  // queue key not in `done` failed).
  SyncReport fail(const std::string& word, const std::vector<std::string>& done = {},
                  std::int64_t pushedCount = 0) const;
};

// The two phases, each run inside the round's call after its common steps.
QCoro::Task<SyncReport> runPushPhase(SyncRoundWork& work);
QCoro::Task<SyncReport> runPullPhase(SyncRoundWork& work);

}  // namespace voma
