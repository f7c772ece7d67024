#pragma once
// Absorbing one page of pulled operations: each is opened with its bucket's key
// (all of a page in one background job), checked against the bucket it came
// from and the pending local changes, handed in order to the round's `onPulled`,
// and noted in the round's bookkeeping (digests of what the server holds, pushed
// keys, held buckets, keys handed on by the catalog). Nothing is saved here: the
// pull driver persists the bookkeeping after a page that reports no error.
//
// An operation that cannot be opened yet is held: in a document's bucket it
// becomes that bucket's gap and the page goes on; anywhere else the page stops
// there and reports "decrypt", so nothing after it is applied out of order.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/sync/sync_round_work.h"

namespace voma {

struct SyncPageResult {
  std::int64_t after = 0;                  // the seq the page was read after
  std::optional<std::string> coverFileId;  // of the last cover record let through
  std::optional<std::string> error;        // "decrypt", or a refused request's word
  std::vector<std::int64_t> failed;        // seqs held back, in the order held
  std::int64_t got = 0;                    // items in the reply's ops
  bool hasMore = false;
  std::int64_t maxSeq = 0;                 // where the next page starts
  std::optional<std::string> name;         // of the last header record let through
  std::int64_t remain = 0;
  bool sawCatalog = false;
  bool sawCover = false;
};

// A page's reply as read and parsed, before anything of it is opened.
struct FetchedSyncPage {
  std::optional<std::string> error;  // a refused request's word
  Json body;
};

// The page after `after`, of the whole book ("") or of one bucket, fetched and
// parsed. A body that is not JSON throws CloudSyncException("read").
QCoro::Task<FetchedSyncPage> fetchSyncPage(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                           std::int64_t after, std::string bucketId);
// Where the next page would start if every operation of this one is taken in:
// a guess good enough to fetch that page ahead, none when this is the last page.
std::optional<std::int64_t> fetchedPageNext(const FetchedSyncPage& page, std::int64_t after);

// One fetched page absorbed. A seq or remain that is not a number throws
// CloudSyncException("read").
QCoro::Task<SyncPageResult> absorbFetchedPage(SyncRoundWork& work, std::int64_t after, FetchedSyncPage page);
// The same for the page fetched now.
QCoro::Task<SyncPageResult> absorbSyncPage(SyncRoundWork& work, std::int64_t after, std::string bucketId);

}  // namespace voma
