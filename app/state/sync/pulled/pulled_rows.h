#pragma once
// The state's rows as the appliers of a book's face, catalog, accounts, owners and
// access lists change them. The appliers run inside the pull batch: they change
// memory and mark the batch; the flush writes.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json_fwd.h"
#include "domain/common/lifetime.h"
#include "domain/money/fx.h"
#include "domain/records/book.h"
#include "domain/records/book_features.h"
#include "domain/records/op_record.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "state/sync/pulled/pulled_state.h"

namespace voma {

class PullBatchWriter;
class SyncCoordination;

class PulledRows {
 public:
  explicit PulledRows(PulledState state) : state_(state) {}
  PulledState& state() { return state_; }

  std::vector<Person>& members(const std::string& bookId);
  std::vector<PermissionGroup>& groups();
  std::vector<DocPipeline>& pipelines();
  std::map<std::string, BookFeatures>& features();
  std::map<std::string, BookFx>& fx();
  std::vector<OwnerDevice>& ownerDevices();
  const std::vector<OpRecord>& records(const std::string& bookId);
  // The last catalog row of the book; none when the book is not in the catalog.
  Book* book(const std::string& bookId);
  bool joined(const std::string& bookId) const;
  bool owns(const std::string& bookId) const;
  // The member this device acts as in the book.
  std::string selfId(const std::string& bookId) const;
  // The JSON text of the book's members and permission groups.
  std::string accessShape(const std::string& bookId);
  void membersHydrated();
  SyncCoordination& sync();
  std::shared_ptr<SyncCoordination> sharedSync();
  // Changes the cover fields of the book's catalog row, notifies and writes the catalog.
  void patchCover(const std::string& bookId, const BookChanges& changes);
  // The covers folder; none without a vault.
  std::optional<std::filesystem::path> coversDir() const;
  LifeWatch watch();
  // Takes keys off the book's queue and writes the outbox.
  void dequeue(const std::string& bookId, const std::vector<std::string>& keys);

 private:
  PulledState state_;
};

// A key of a pulled record; null when the record is no object or lacks it.
const Json& pulledField(const Json& record, const char* key);

// Change records carried by a pulled record join the book's history; new ones
// mark the batch, so the flush writes the book. True when any was new.
bool absorbPulledOps(PulledRows& rows, PullBatchWriter& batch, const std::string& bookId, const Json& value);

// The objects of a pulled list read as rows; a row whose "bookId" is missing or
// empty is given the book (`forceBook`: every row is). Objects that do not read,
// or whose "bookId" is no text, are left out.
template <class Row>
std::vector<Row> pulledRowsOf(const Json& list, const std::string& bookId, bool forceBook = false);

}  // namespace voma
