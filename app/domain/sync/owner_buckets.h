#pragma once
// The owner's and the managers' devices register themselves on the book's server
// with every bucket they serve (header, their own access list, the catalog and the
// accounts), making the keys that are still missing and wrapping each to
// themselves. Other members' devices are registered by the owner's side.
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "domain/records/book.h"

namespace voma {

class CloudSyncClient;

// bookCap is "admin" on an owner's device, "sub-admin" on a manager's. A code word
// ("missing_server", "invalid", "need_sync", the server's word, "connect",
// "locked", ...) or none once the server holds this device's buckets. Runs in the
// book's exclusive section; a failed call keeps nothing but the owner it learnt.
QCoro::Task<std::optional<std::string>> ensureOwnerBuckets(CloudSyncClient& client, std::vector<std::string> accountIds,
                                                           Book book, std::string bookCap, std::string memberId);

}  // namespace voma
