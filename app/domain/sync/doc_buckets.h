#pragma once
// Every approval document of a cloud book lives in a bucket of its own, so that
// only the devices of the people who take part in it can read it. The device that
// first pushes a document creates the bucket: it makes the key, wraps it to every
// device that may take part (and whose listed key matches a card held for the
// book) and names the members who may use it. Once the document is closed and its
// files are on the server, the bucket is sealed and every recorded grant narrows
// to reading.
#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/book.h"
#include "domain/sync/server_book_keys.h"
#include "domain/sync/sync_words.h"

namespace voma {

// A device's grant on a document bucket.
struct DocDeviceGrant {
  std::string deviceId;
  std::string cap;  // "read" or "write"
  bool operator==(const DocDeviceGrant&) const = default;
};

// Recorded rows first (a later row of a device replaces its cap in place), then
// the extra devices with "write", then this device and the owner forced to
// "write"; ids that are empty or carry "|" never appear.
std::vector<DocDeviceGrant> docGrantRows(const std::vector<std::string>& extra,
                                         const std::vector<DocDeviceGrant>& recorded,
                                         const std::optional<std::string>& owner, const std::string& me);

// {"bucket_id", "grants", "wrapped_keys"}: the rows whose device has a public key
// in `keys`, each with the bucket key wrapped to that key; the others are left out.
QCoro::Task<Json> docGrantBody(std::string bucketId, std::string keyBase64, std::vector<DocDeviceGrant> rows,
                               std::map<std::string, std::string> keys);

// Creates the buckets of the plan's documents not placed yet, inside a round that
// holds the book's exclusive section, on its working state and keys. Only devices
// among `known` (and this device) get a wrapped key. None once done, else the
// server's word of the first refused creation (nothing of the call saved then).
// The book's device list comes from `lister`, read once per document.
QCoro::Task<std::optional<std::string>> placeDocumentBuckets(CloudSyncClient& client, SyncBookKeys& lister,
                                                             SyncBookPlace place, SyncDevice device, DocBucketPlan plan,
                                                             KnownDeviceKeys known, Json& state, BucketKeys& keys);

// Seals the buckets of the closed documents whose files are ready, once each;
// the skipped ids are left for a later round, and 403 or 404 are tried again then.
// Takes the book's exclusive section; never throws.
QCoro::Task<DocSealResult> sealSettledDocs(CloudSyncClient& client, Book book, std::vector<BookDoc> docs,
                                           std::set<std::string> skipped);

}  // namespace voma
