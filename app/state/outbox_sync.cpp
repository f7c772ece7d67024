/*
 * Keeps the waiting work of all books in four lists and converts them to and from JSON text in the
 * preferences. Changes touch memory only: queue, drops and uploads are stored by writeOutbox,
 * voids by writeVoids, so a change is lost on restart unless the matching write follows. Queue
 * entries hold book and key in one string, which keeps a single order across books while lookups
 * filter by book.
 */
#include "state/outbox_sync.h"

#include <QDebug>
#include <algorithm>
#include <set>

#include "domain/common/json.h"
#include "domain/sync/sync_baseline.h"
#include "state/preferences.h"

namespace voma {
namespace {

// The tab ends the book id: "b1" and "acl" give "b1\tacl", and the prefix "b1\t" does not match
// entries of a book "b12".
std::string entryOf(const std::string& bookId, const std::string& key) { return bookId + "\t" + key; }

// Items that do not read are left out and reported; the rest of the list stays.
template <class Item>
std::vector<Item> itemsOf(const Json& list, const char* name) {
  OutboxItemsRead<Item> read = outboxItemsFromJson<Item>(list);
  // Null stands for a list that was never stored and passes silently; another value that is no
  // array is reported even with nothing skipped.
  if (read.skipped > 0 || (!list.is_null() && !list.is_array())) {
    qWarning().noquote() << "voma outbox:" << read.skipped << "stored" << name << "unreadable, left out";
  }
  return std::move(read.items);
}

Json valueOf(const Json& obj, const char* name) {
  const auto found = obj.find(name);
  return found == obj.end() ? Json() : *found;
}

template <class Item>
Json listOf(const std::vector<Item>& items) {
  // Starts as an array so that an empty list is stored as [] and not as null.
  Json list = Json::array();
  for (const Item& item : items) list.push_back(item.toJson());
  return list;
}

}  // namespace

// A damaged value loses what could not be read; start-up goes on.
void OutboxSync::loadFromPreferences(QSettings& preferences) {
  // Voids and outbox are read in separate try blocks, so damage in one does not cost the other.
  try {
    if (const auto text = readPreferenceText(preferences, QStringLiteral("sync_voids")); text && !text->empty()) {
      voids_ = itemsOf<SyncVoid>(Json::parse(*text), "voids");
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma outbox: stored voids unreadable:" << e.what();
  }
  try {
    const auto text = readPreferenceText(preferences, QStringLiteral("sync_outbox"));
    if (!text || text->empty()) return;
    const Json obj = Json::parse(*text);
    if (!obj.is_object()) return;
    if (const auto queue = obj.find("queue"); queue != obj.end() && queue->is_array()) {
      // Entries are appended in stored order without the duplicate check of queueKeys, whereas
      // drops_ and ups_ are replaced.
      for (const Json& each : *queue) {
        if (each.is_string()) queue_.push_back(each.get<std::string>());
      }
    }
    drops_ = itemsOf<SyncFileDrop>(valueOf(obj, "drops"), "drops");
    ups_ = itemsOf<SyncFileUp>(valueOf(obj, "ups"), "ups");
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma outbox: stored outbox unreadable:" << e.what();
  }
}

void OutboxSync::queueKeys(const std::string& bookId, const std::vector<std::string>& keys) {
  std::vector<std::string> work = keys;
  // A change to "acl" or "header" also queues "catalog": on an empty queue, {"acl"} for book b1
  // leaves "b1\tacl", then "b1\tcatalog".
  if (std::find(keys.begin(), keys.end(), "acl") != keys.end() ||
      std::find(keys.begin(), keys.end(), "header") != keys.end()) {
    work.push_back("catalog");
  }
  for (const std::string& key : work) {
    if (key.empty()) continue;
    const std::string entry = entryOf(bookId, key);
    // A key queued again keeps its earlier place.
    if (std::find(queue_.begin(), queue_.end(), entry) == queue_.end()) queue_.push_back(entry);
  }
}

void OutboxSync::dequeue(const std::string& bookId, const std::vector<std::string>& keys) {
  // Keys that are not queued are ignored. A "catalog" added by queueKeys stays until it is named
  // here itself.
  for (const std::string& key : keys) std::erase(queue_, entryOf(bookId, key));
}

// Until books sync this device holds no bucket keys to tell from the others, so
// every live account counts as one whose keys it handles.
void OutboxSync::dropGoneAccountKeys(const std::string& bookId, const std::vector<Account>& accounts) {
  std::set<std::string> live;
  for (const Account& account : accounts) live.insert(account.id);
  std::vector<SyncVoid> bookVoids;
  std::copy_if(voids_.begin(), voids_.end(), std::back_inserter(bookVoids),
               [&](const SyncVoid& item) { return item.bookId == bookId; });
  // Has to run before the erase below, since the keys are judged with the book's voids still
  // complete.
  dequeue(bookId, syncDropGoneAccountKeys(live, queueOf(bookId), bookVoids, live));
  std::erase_if(voids_, [&](const SyncVoid& item) { return item.bookId == bookId && syncVoidGone(item, live); });
}

void OutboxSync::wantUpload(const std::string& bookId, const std::string& bucketId, const std::vector<TxFile>& files) {
  for (const TxFile& file : files) {
    // One upload per book and file: a file already waiting keeps its first bucket, even when
    // another is passed now.
    const bool queued = std::any_of(ups_.begin(), ups_.end(), [&](const SyncFileUp& up) {
      return up.bookId == bookId && up.fileId == file.id;
    });
    if (!queued) ups_.push_back({bookId, file.id, bucketId});
  }
}

void OutboxSync::queueFileDrop(const SyncFileDrop& drop) { drops_.push_back(drop); }

void OutboxSync::queueVoid(const SyncVoid& item) { voids_.push_back(item); }

void OutboxSync::writeOutbox(QSettings& preferences) {
  Json obj = Json::object();
  obj["queue"] = queue_;
  // Loading reads back only "queue", "drops" and "ups"; the other fields are always written empty.
  obj["repairs"] = Json::array();
  obj["accessPrints"] = Json::object();
  obj["seeded"] = Json::array();
  obj["sent"] = Json::array();
  obj["catalogEdits"] = Json::object();
  obj["facePushed"] = Json::object();
  obj["drops"] = listOf(drops_);
  obj["ups"] = listOf(ups_);
  // Throws when the store reports an error; the lists in memory stay as they are.
  writePreference(preferences, QStringLiteral("sync_outbox"), QString::fromStdString(obj.dump()));
}

void OutboxSync::writeVoids(QSettings& preferences) {
  writePreference(preferences, QStringLiteral("sync_voids"), QString::fromStdString(listOf(voids_).dump()));
}

std::vector<std::string> OutboxSync::queueOf(const std::string& bookId) const {
  std::vector<std::string> keys;
  const std::string prefix = bookId + "\t";
  for (const std::string& entry : queue_) {
    if (entry.starts_with(prefix)) keys.push_back(entry.substr(prefix.size()));
  }
  return keys;
}

std::vector<std::string> OutboxSync::pendingSyncKeys(const std::string& bookId) const {
  std::vector<std::string> keys = queueOf(bookId);
  for (const SyncFileUp& up : ups_) {
    // Uploads are not in queue_, so dequeue does not remove these "file:" keys.
    if (up.bookId == bookId) keys.push_back("file:" + up.fileId);
  }
  return keys;
}

std::optional<std::string> OutboxSync::pendingUploadBucket(const std::string& bookId, const std::string& fileId) const {
  for (const SyncFileUp& up : ups_) {
    if (up.bookId == bookId && up.fileId == fileId) return up.bucketId;
  }
  return std::nullopt;
}

std::optional<SyncVoid> OutboxSync::pendingVoid(const std::string& bookId, const std::string& txId) const {
  // Voids are queued without a duplicate check; the earliest match wins.
  for (const SyncVoid& item : voids_) {
    if (item.bookId == bookId && item.id == txId) return item;
  }
  return std::nullopt;
}

QCoro::Task<SyncRunOutcome> OutboxSync::runSync(std::string) {
  co_return connectFailure();
}

}  // namespace voma
