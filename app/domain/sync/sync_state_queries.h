#pragma once
// Small questions and updates about a book's sync state between rounds: which
// buckets have keys, whether this device keeps the book, whether a catalog has
// arrived, and the one-off flags of a joined book's first pull and of becoming
// the keeper. Failures of reading the state (the app lock holding it) reach the
// caller; the updates write only when they change something.
#include <QCoro/QCoroTask>

#include <set>
#include <string>

#include "domain/sync/sync_baseline.h"

namespace voma {

class SyncSecrets;

// What a round reads of a book's sync state before it starts, in one reading.
struct SyncBookFacts {
  bool joined = false;        // this device joined the book from an invite
  bool awaitingJoin = false;  // the first pull after joining has not ended yet
  bool catalogSeen = false;
  bool keeper = false;        // this joined device keeps the book for its owner
  bool keeperNew = false;     // it became the keeper and has not acted on it yet
  std::set<std::string> keyedBuckets;
  SyncBaseline baseline;
};

QCoro::Task<SyncBookFacts> syncBookFactsOf(SyncSecrets& secrets, std::string bookId);
// The same of a state already read.
SyncBookFacts syncBookFactsOfState(const Json& state);
QCoro::Task<SyncBaseline> syncBaselineOf(SyncSecrets& secrets, std::string bookId);
QCoro::Task<std::set<std::string>> syncKeyedBucketsOf(SyncSecrets& secrets, std::string bookId);
QCoro::Task<bool> syncIsKeeper(SyncSecrets& secrets, std::string bookId);
QCoro::Task<bool> syncCatalogSeen(SyncSecrets& secrets, std::string bookId);
QCoro::Task<bool> syncAwaitingJoinPull(SyncSecrets& secrets, std::string bookId);
QCoro::Task<void> syncFinishJoinPull(SyncSecrets& secrets, std::string bookId);
// True once after this device became the book's keeper.
QCoro::Task<bool> syncTakeKeeperNew(SyncSecrets& secrets, std::string bookId);

}  // namespace voma
