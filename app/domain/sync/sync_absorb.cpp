#include "domain/sync/sync_absorb.h"

#include <QDebug>
#include <algorithm>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/common/json_member.h"
#include "domain/crypto/book_crypto.h"
#include "domain/sync/bucket_key_text.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/opened_records.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_pull_page.h"
#include "domain/sync/sync_pull_rules.h"

namespace voma {
namespace {

constexpr int kAclLookAheadPages = 8;
// The UI thread's time for one slice of applying a page, well inside a frame
// so that a slice stretched by waiting for a core still fits in one.
constexpr qint64 kApplySliceNs = 4'000'000;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A number that is present must be one; missing or null counts as 0.
std::int64_t integerAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return 0;
  if (!found->is_number()) throw CloudSyncException("read");
  if (found->is_number_float()) return static_cast<std::int64_t>(found->get<double>());
  return found->get<std::int64_t>();
}

std::string textAt(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The text moved out of an object that is not read again for it.
std::string takeTextAt(Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? std::move(found->get_ref<std::string&>()) : std::string();
}

struct PageOp {
  std::int64_t seq = 0;
  std::string bucket;
  std::string writer;
  std::optional<std::string> ciphertext;
  std::optional<OpenedRecord> opened;
};

// Whether a snapshot of the ACL bucket newer than `failedSeq` opens with the key
// held for it: a member's access list is replaced whole, so an older snapshot
// that will not open is of no use once a newer one does.
QCoro::Task<bool> aclSnapshotAfter(SyncRoundWork& work, std::int64_t failedSeq, std::string bucketId) {
  const auto held = work.keys.find(bucketId);
  if (held == work.keys.end()) co_return false;
  const std::optional<Bytes> key = base64ToBytes(held->second);
  if (!key) co_return false;
  try {
    std::int64_t cursor = failedSeq;
    for (int page = 0; page < kAclLookAheadPages; ++page) {
      const SyncReply reply = co_await pullSyncPage(work.client, work.place, work.device, cursor, bucketId);
      if (reply.status != 200) co_return false;
      const Json body = Json::parse(reply.text, nullptr, false);
      if (!body.is_object() || !body.contains("ops") || !body["ops"].is_array()) co_return false;
      std::vector<Bytes> boxes;
      for (const Json& op : body["ops"]) {
        if (!op.is_object() || textAt(op, "bucket_id") != bucketId) continue;
        const std::int64_t seq = integerAt(op, "seq");
        const std::optional<Bytes> box = base64ToBytes(textAt(op, "ciphertext"));
        if (seq <= failedSeq || !box) continue;
        cursor = std::max(cursor, seq);
        boxes.push_back(*box);
      }
      if (!boxes.empty()) {
        const auto opened = co_await openSecretBoxesLoose(std::vector<Bytes>(boxes.size(), *key), boxes);
        if (std::any_of(opened.begin(), opened.end(), [](const auto& box) { return box.has_value(); })) co_return true;
      }
      if (body.value("has_more", Json(false)) != Json(true) || boxes.empty()) co_return false;
    }
  } catch (...) {
    // A look-ahead that fails in any way leaves the snapshot held, which is safe.
  }
  co_return false;
}

class PageAbsorber {
 public:
  PageAbsorber(SyncRoundWork& work, std::int64_t after) : work_(work) {
    result_.after = after;
    result_.maxSeq = after;
  }

  QCoro::Task<SyncPageResult> run(FetchedSyncPage fetched) {
    if (fetched.error) {
      result_.error = std::move(fetched.error);
      co_return result_;
    }
    Json& body = fetched.body;
    std::vector<std::int64_t> seqs;
    if (body.is_object() && body.contains("ops") && body["ops"].is_array()) {
      result_.got = static_cast<std::int64_t>(body["ops"].size());
      collect(body["ops"], seqs);
      co_await open();
      co_await forgiveAclSnapshots();
      co_await apply();
    }
    if (body.is_object()) {
      result_.hasMore = body.value("has_more", Json(false)) == Json(true);
      result_.remain = integerAt(body, "remain");
    }
    if (stop_) result_.error = "decrypt";
    result_.maxSeq = nextAppliedSeq(result_.after, seqs);
    // A page is thousands of small values, freed on a worker rather than in the UI thread's turn.
    struct Spent {
      Json body;
      std::vector<PageOp> ops;
    };
    releaseOnWorker(std::make_shared<Spent>(Spent{std::move(fetched.body), std::move(ops_)}));
    co_return result_;
  }

 private:
  void hold(const std::string& bucket, std::int64_t seq) {
    if (seq <= 0) return;
    result_.failed.push_back(seq);
    if (startsWith(bucket, "doc-")) {
      lowerGap(bucket, seq);
    } else {
      stopAt(seq);
    }
  }

  void stopAt(std::int64_t seq) { stop_ = stop_ ? std::min(*stop_, seq) : seq; }

  void lowerGap(const std::string& bucket, std::int64_t seq) {
    const auto gap = work_.heldBuckets.find(bucket);
    if (gap == work_.heldBuckets.end()) {
      work_.heldBuckets[bucket] = seq;
    } else {
      gap->second = std::min(gap->second, seq);
    }
  }

  bool behindGap(const std::string& bucket, std::int64_t seq) const {
    const auto gap = work_.heldBuckets.find(bucket);
    return gap != work_.heldBuckets.end() && gap->second <= seq;
  }

  // First pass: what this page can open, and where it must stop. The page is
  // this pass's own: its texts are moved out rather than copied.
  void collect(Json& items, std::vector<std::int64_t>& seqs) {
    for (Json& item : items) {
      if (!item.is_object()) continue;
      PageOp op{integerAt(item, "seq"), takeTextAt(item, "bucket_id"), takeTextAt(item, "writer_device_id"), {}, {}};
      const auto ciphertext = item.find("ciphertext");
      if (op.bucket.empty() || ciphertext == item.end() || !ciphertext->is_string() || op.seq <= 0) {
        stopAt(op.seq);
        continue;
      }
      seqs.push_back(op.seq);
      op.ciphertext = std::move(ciphertext->get_ref<std::string&>());
      ops_.push_back(std::move(op));
    }
    for (std::size_t i = 0; i < ops_.size(); ++i) batch(i);
  }

  void batch(std::size_t index) {
    const PageOp& op = ops_[index];
    if (behindGap(op.bucket, op.seq)) return;
    const auto held = work_.keys.find(op.bucket);
    if (held == work_.keys.end() || held->second.empty()) {
      // A bucket this device was never granted is not its to read: passed over.
      const auto& granted = work_.grants.granted;
      if (!granted || granted->count(op.bucket)) hold(op.bucket, op.seq);
      return;
    }
    batchIndex_.push_back(index);
    batchKeys_.push_back(held->second);
    batchBoxes_.push_back(std::move(*ops_[index].ciphertext));
  }

  // Decoded, opened and read on a worker; a box or key that is not base64 is
  // held as it is found, before those that do not open.
  QCoro::Task<void> open() {
    std::vector<OpenedBox> opened = co_await openSyncRecords(std::move(batchKeys_), std::move(batchBoxes_));
    // The opened page comes back in a turn of its own: its frame starts now.
    work_.stopwatch.restart();
    for (std::size_t i = 0; i < batchIndex_.size(); ++i) {
      if (!opened[i].readable) hold(ops_[batchIndex_[i]].bucket, ops_[batchIndex_[i]].seq);
    }
    for (std::size_t i = 0; i < batchIndex_.size(); ++i) {
      if (!opened[i].readable) continue;
      PageOp& op = ops_[batchIndex_[i]];
      op.opened = std::move(opened[i].opened);
      if (op.opened) continue;
      if (startsWith(op.bucket, "acl-")) {
        aclCandidates_.push_back(batchIndex_[i]);
      } else {
        hold(op.bucket, op.seq);
      }
    }
  }

  QCoro::Task<void> forgiveAclSnapshots() {
    for (const std::size_t index : aclCandidates_) {
      const PageOp& failed = ops_[index];
      const bool newerOpened = std::any_of(ops_.begin(), ops_.end(), [&](const PageOp& op) {
        return op.bucket == failed.bucket && op.seq > failed.seq && op.opened;
      });
      if (newerOpened) continue;
      if (!co_await aclSnapshotAfter(work_, failed.seq, failed.bucket)) hold(failed.bucket, failed.seq);
    }
  }

  // Second pass: the opened records in the server's order, up to the stop point.
  // Records are applied in slices of a few milliseconds of the UI thread each,
  // timed as the slice goes: a record's cost varies too much for a fixed count.
  // Each record stays in the page, which is freed on a worker with its trees.
  QCoro::Task<void> apply() {
    for (PageOp& op : ops_) {
      if (work_.stopwatch.nsecsElapsed() > kApplySliceNs) {
        co_await yieldToEventLoop();
        work_.stopwatch.restart();
      }
      if ((stop_ && op.seq >= *stop_) || !op.opened || behindGap(op.bucket, op.seq)) continue;
      if (!op.opened->record.is_object()) {
        hold(op.bucket, op.seq);
        continue;
      }
      co_await applyRecord(op, op.opened->record);
    }
  }

  QCoro::Task<void> applyRecord(PageOp& op, Json& record) {
    const std::string kind = textAt(record, "kind");
    if (kind == "tx_put" && waitsForItsDocument(record)) {
      lowerGap(op.bucket, op.seq);
      co_return;
    }
    if (!syncRecordFromItsBucket(op.bucket, record)) {
      qDebug().noquote() << QString::fromStdString("voma sync " + work_.place.bookId + " dropped " + kind +
                                                   " from bucket " + op.bucket + " at " + std::to_string(op.seq));
      co_return;
    }
    if (kind == "catalog_keys") {
      takeCatalogKeys(record);
      co_return;
    }
    const bool catalog = kind == "catalog_put";
    if (catalog) result_.sawCatalog = true;
    std::optional<std::string> key = syncKeyOfDecoded(op.bucket, record);
    // Only this device's own access list is its "acl"; another member's list is
    // tracked for the devices that keep it, and never applied as this one's.
    const bool foreignAcl = key == "acl" && op.bucket != "acl-" + work_.device.id;
    if (foreignAcl) key = "acl:" + op.bucket;
    if (!skipped(key, record) && !foreignAcl) {
      // A catalog record is read again below, as it was pulled.
      if (catalog) {
        Json handed = record;
        co_await handOver(op, handed);
      } else {
        co_await handOver(op, record);
      }
    }
    if (key) note(*key, op.opened->digest);
    if (catalog) noteCatalogEntries(record);
  }

  bool waitsForItsDocument(const Json& record) const {
    const auto tx = record.find("tx");
    if (tx == record.end() || !tx->is_object()) return false;
    const std::string docId = textAt(*tx, "docId");
    return !docId.empty() && work_.heldBuckets.count(docId);
  }

  bool skipped(const std::optional<std::string>& key, const Json& record) const {
    const auto& protectedKeys = work_.args.protectedKeys;
    if (key && *key != "catalog" && !startsWith(*key, "doc:") && syncRecordBlocked(*key, protectedKeys)) return true;
    if (textAt(record, "kind") != "tx_void") return false;
    const std::optional<std::string> txId = syncTxIdOf(record);
    return txId && syncVoidBlocked(*txId, protectedKeys);
  }

  // The record is lent for the call: it stays in its page. The writer's device
  // is the record's from now on: each record is handed over once.
  QCoro::Task<void> handOver(PageOp& op, Json& record) {
    static const std::string writerKey = "_syncWriterDevice";
    const SyncFace face = syncFaceOf(record);
    if (work_.args.onPulled) {
      setJsonMember(record, writerKey, std::move(op.writer));
      co_await work_.args.onPulled(record);
    }
    const auto& protectedKeys = work_.args.protectedKeys;
    if (face.name && !protectedKeys.count("header")) result_.name = face.name;
    if (face.isCover && !protectedKeys.count("cover")) {
      result_.sawCover = true;
      result_.coverFileId = face.coverFileId;
    }
  }

  void note(const std::string& key, const std::string& digest) {
    work_.synced[key] = digest;
    work_.pushed.insert(key);
  }

  void noteCatalogEntries(const Json& record) {
    for (const CatalogEntry& entry : catalogSyncEntries(record)) {
      note(entry.key, syncPlainDigest(syncPlainJson(entry.plain)));
    }
  }

  // Keys the catalog hands on to its readers; a key this device holds already is
  // never replaced.
  void takeCatalogKeys(const Json& record) {
    for (const auto& [bucket, key] : catalogKeysFromPlain(record)) {
      const auto held = work_.keys.find(bucket);
      if (held == work_.keys.end() || held->second.empty()) work_.keys[bucket] = base64Encode(key);
    }
  }

  SyncRoundWork& work_;
  SyncPageResult result_;
  std::vector<PageOp> ops_;
  std::optional<std::int64_t> stop_;
  std::vector<std::size_t> batchIndex_;
  std::vector<std::string> batchKeys_;   // base64, as the state keeps them
  std::vector<std::string> batchBoxes_;  // base64, as the server sends them
  std::vector<std::size_t> aclCandidates_;
};

}  // namespace

QCoro::Task<FetchedSyncPage> fetchSyncPage(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                           std::int64_t after, std::string bucketId) {
  const SyncReply reply = co_await pullSyncPage(client, std::move(place), std::move(device), after, std::move(bucketId));
  FetchedSyncPage fetched;
  if (reply.status != 200) {
    fetched.error = syncHttpError(reply);
    co_return fetched;
  }
  fetched.body = co_await parseJsonOffThread(reply.text);
  if (fetched.body.is_discarded()) throw CloudSyncException("read");
  co_return fetched;
}

std::optional<std::int64_t> fetchedPageNext(const FetchedSyncPage& page, std::int64_t after) {
  const Json& body = page.body;
  if (page.error || !body.is_object() || body.value("has_more", Json(false)) != Json(true)) return std::nullopt;
  const auto ops = body.find("ops");
  if (ops == body.end() || !ops->is_array()) return std::nullopt;
  std::int64_t next = std::max<std::int64_t>(after, 0);
  for (const Json& item : *ops) {
    const auto seq = item.is_object() ? item.find("seq") : item.end();
    if (seq != item.end() && seq->is_number_integer()) next = std::max(next, seq->get<std::int64_t>());
  }
  if (next <= after) return std::nullopt;
  return next;
}

QCoro::Task<SyncPageResult> absorbFetchedPage(SyncRoundWork& work, std::int64_t after, FetchedSyncPage page) {
  PageAbsorber absorber(work, after);
  co_return co_await absorber.run(std::move(page));
}

QCoro::Task<SyncPageResult> absorbSyncPage(SyncRoundWork& work, std::int64_t after, std::string bucketId) {
  FetchedSyncPage fetched = co_await fetchSyncPage(work.client, work.place, work.device, after, std::move(bucketId));
  co_return co_await absorbFetchedPage(work, after, std::move(fetched));
}

}  // namespace voma
