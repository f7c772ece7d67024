#pragma once
// Reading the working copies out of a book's sync state, and writing them back.
#include <QCoro/QCoroTask>
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_round_work.h"

namespace voma {

// A fresh working state with nothing read yet.
SyncRoundWork newRoundWork(const SyncBookArgs& args, CloudSyncClient& client, SyncBookKeys& bookKeys,
                           SyncBookPlace place);

// Synced digests, pushed keys, bucket keys, self wraps and held buckets from the
// state; values of another type are read as their JSON text, held buckets keep
// only numbers. Read on a worker: a large book's state holds a hundred thousand texts.
QCoro::Task<void> loadRoundWork(SyncRoundWork& work);

// Saves the state as it is now.
QCoro::Task<void> saveRoundState(SyncRoundWork& work);
// Copies what the server took (pushed keys, synced digests), and with `withKeys`
// the bucket keys and self wraps, into the state and saves it.
QCoro::Task<void> saveRoundProgress(SyncRoundWork& work, bool withKeys);
// Whether a phase saves its progress after a page or batch: a small state always,
// a large one once what the server took grew by half since the last save. Every
// save writes the whole state and the phase waits for it, so saving after a
// quarter's growth spent a tenth of a large book's first pull in saves. What is
// not saved yet is only taken again (pulled or sent once more) after a crash;
// the phase saves at its end.
bool roundProgressGrown(const SyncRoundWork& work);
// A push's save after a batch, once its progress grew: only the state's text is
// written with what the server took, while the state's own "pushed" and "synced"
// stay as they were until `saveRoundProgress` (making them JSON values is most
// of a save's work). Nothing saves the state itself meanwhile: every way out of
// a push that goes on saves it, and a push cut short by a failure saves nothing
// after it.
QCoro::Task<void> saveGrownPushProgress(SyncRoundWork& work);

void releaseRoundWork(SyncRoundWork& work);

// Whether a usable key is held for the bucket.
bool holdsBucketKey(const SyncRoundWork& work, const std::string& bucketId);
// Whether records may go into the catalog: its key is held and the server did not
// leave it out of this device's grants (a server that refused to register the
// catalog takes nothing there, and what would go there goes where it goes
// without a catalog key).
bool postsToCatalog(const SyncRoundWork& work);
bool roundJoined(const SyncRoundWork& work);

}  // namespace voma
