#pragma once
// What applying pulled records and moving a cloud book's files and cover reach of
// the state: the shared core, a few of the core's handles (PulledHost), and the
// subsystems they ask about members, the catalog, owner devices, documents,
// attachment files and transfers.
#include <memory>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/op_record.h"
#include "state/pending.h"

namespace voma {

class BookCatalog;
class BookLedger;
class BookMembers;
class BookPeers;
class BookStore;
class BookTransfers;
class CloudSync;
class DocDesk;
class StateCore;
class SyncCoordination;
class TransferProgress;

class PulledHost {
 public:
  // The state's own watch: the appliers' and files' coroutines end with the state.
  virtual LifeWatch stateWatch() const = 0;
  virtual BookStore* store() const = 0;
  virtual Pending persistCatalog() = 0;
  // Appends change records not yet in the book's history; false when none was new.
  virtual bool keepOps(const std::string& bookId, const std::vector<OpRecord>& records) = 0;
  // Shared, so that work in flight keeps the coordination and client it started with.
  virtual std::shared_ptr<SyncCoordination> sharedSync() const = 0;
  virtual std::shared_ptr<CloudSync> sharedCloud() const = 0;

 protected:
  ~PulledHost() = default;
};

struct PulledState {
  StateCore& core;
  PulledHost& host;
  BookMembers& members;
  BookCatalog& catalog;
  BookPeers& peers;
  DocDesk& docs;
  BookLedger& ledger;
  BookTransfers& transfers;
  TransferProgress& progress;
};

}  // namespace voma
