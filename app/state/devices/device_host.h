#pragma once
// What the owner devices, the cloud identity, the keys of other devices and the
// device invitations reach of the core besides StateCore: this device's own record
// and card, which binding the identity rewrites, the books whose contents are in
// memory, the change-record builder, the entries' rows written again, the cloud
// client held across a request, and the invitations themselves.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "domain/records/book.h"
#include "domain/records/device_profile.h"
#include "domain/records/op_record.h"
#include "domain/records/tx.h"
#include "state/pending.h"

namespace voma {

class CloudSync;
class MemberInvites;
struct OpFields;

class DeviceHost {
 public:
  // The current book, else the first catalog book, else a placeholder.
  virtual Book book() const = 0;
  virtual bool isLocked() const = 0;
  virtual DeviceProfile& deviceRecord() = 0;
  // This device's card on sync servers; empty until the identity is bound.
  virtual std::string& deviceCardRecord() = 0;
  virtual std::set<std::string> loadedBooks() const = 0;
  // A change record of this device's member in the open book; the caller keeps it.
  virtual OpRecord op(const std::string& action, const std::string& scope, const OpFields& fields) = 0;
  // Appends change records not yet in the book's history; false when none was new.
  virtual bool keepOps(const std::string& bookId, const std::vector<OpRecord>& records) = 0;
  // Writes the entries' rows again, as they are now.
  virtual Pending rewriteTxRows(std::vector<Tx> txs) = 0;
  // Shared, so that a request in flight keeps the client it was sent through.
  virtual std::shared_ptr<CloudSync> sharedCloud() const = 0;
  virtual MemberInvites& memberInvites() = 0;

 protected:
  ~DeviceHost() = default;
};

}  // namespace voma
