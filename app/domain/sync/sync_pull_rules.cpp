/*
 * Classifies opened records by their "kind" and by the bucket they came in, working on JSON that
 * may lack members or hold them in the wrong type. Such members read as empty text, and the rules
 * then give no key, no id or no match instead of failing. The keys built by syncKeyOfDecoded are
 * the ones syncRecordBlocked later takes apart to compare with pending local changes. All
 * functions depend on their arguments alone.
 */
#include "domain/sync/sync_pull_rules.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

// An id as text: numbers in decimal, anything else but text counts as empty.
std::string idText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number()) return value.dump();
  return {};
}

std::string fieldText(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found == object.end() ? std::string() : idText(*found);
}

std::string kindOf(const Json& record) { return fieldText(record, "kind"); }

// The id inside the record's object member (`tx`, `account`, `doc`), "" when there is none.
std::string innerId(const Json& record, const char* member) {
  // A member that is present but not an object also gives "", because fieldText checks for that.
  const auto found = record.find(member);
  return found == record.end() ? std::string() : fieldText(*found, "id");
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A key is given only when the record lists exactly one device; an empty list, two devices or a
// device without an id give none.
std::optional<std::string> ownerKey(const Json& record) {
  const auto devices = record.find("devices");
  if (devices == record.end() || !devices->is_array() || devices->size() != 1) return std::nullopt;
  const std::string id = fieldText((*devices)[0], "id");
  if (id.empty()) return std::nullopt;
  return "owner:" + id;
}

}  // namespace

// Transactions and voids carry the bucket in their key, since the same transaction can arrive in
// two account buckets: t1 in acc-1 and acc-2 is kept as "tx:t1:acc-1" and "tx:t1:acc-2". Accounts
// and docs are keyed by id alone. A known kind with an empty id, or in a bucket it is not accepted
// from here, falls through to none.
std::optional<std::string> syncKeyOfDecoded(const std::string& bucketId, const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const std::string kind = kindOf(record);
  if (kind == "header_put" && bucketId == "header") return std::string("header");
  if (kind == "cover_put" && bucketId == "header") return std::string("cover");
  if (kind == "account_put") {
    const std::string id = innerId(record, "account");
    if (!id.empty()) return "account:" + id;
  }
  if (kind == "tx_put") {
    const std::string id = innerId(record, "tx");
    if (!id.empty()) return "tx:" + id + ":" + bucketId;
  }
  if (kind == "tx_void") {
    const std::string id = fieldText(record, "txId");
    if (!id.empty()) return "void:" + id + ":" + bucketId;
  }
  if (kind == "doc_put") {
    const std::string id = innerId(record, "doc");
    if (!id.empty() && (bucketId == "header" || bucketId == id)) return "doc:" + id;
  }
  if (kind == "acl_put" && startsWith(bucketId, "acl")) return std::string("acl");
  if (kind == "catalog_put" && bucketId == "catalog") return std::string("catalog");
  if (kind == "owners_put") return ownerKey(record);
  return std::nullopt;
}

// The id sits in different places: a void names it directly in "txId", a put has it inside its
// "tx" object.
std::optional<std::string> syncTxIdOf(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const std::string kind = kindOf(record);
  std::string id;
  if (kind == "tx_void") id = fieldText(record, "txId");
  if (kind == "tx_put") id = innerId(record, "tx");
  if (id.empty()) return std::nullopt;
  return id;
}

bool syncVoidBlocked(const std::string& txId, const std::set<std::string>& keys) { return keys.count("tx:" + txId) > 0; }

bool syncPutBlocked(const std::string& txId, const std::set<std::string>& keys) { return keys.count("void:" + txId) > 0; }

// An exact match blocks at once. Otherwise a put is checked against a pending void and a void
// against a pending put: "tx:t1:acc-1" is blocked by "void:t1" but not by "tx:t1". Keys without a
// colon, such as "header", are blocked by an exact match only.
bool syncRecordBlocked(const std::string& plainKey, const std::set<std::string>& keys) {
  if (keys.count(plainKey)) return true;
  const std::size_t first = plainKey.find(':');
  if (first == std::string::npos) return false;
  const std::string head = plainKey.substr(0, first);
  const std::size_t second = plainKey.find(':', first + 1);
  // The id is what lies between the two colons, or the rest when there is just one. In
  // "tx:t1:acc-1" they are at 2 and 5, so two characters are taken from position 3.
  const std::string id = plainKey.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (head == "tx") return syncPutBlocked(id, keys);
  if (head == "void") return syncVoidBlocked(id, keys);
  return keys.count(head + ":" + id) > 0;
}

bool syncRecordFromItsBucket(const std::string& bucketId, const Json& record) {
  if (!record.is_object()) return false;
  const std::string kind = kindOf(record);
  if (kind == "header_put" || kind == "cover_put") return bucketId == "header";
  if (kind == "account_put") return innerId(record, "account") == bucketId;
  if (kind == "tx_put") {
    const auto tx = record.find("tx");
    if (tx == record.end()) return false;
    // A transfer is written to both of its accounts, so either side's bucket is accepted.
    return fieldText(*tx, "accountId") == bucketId || fieldText(*tx, "toAccountId") == bucketId;
  }
  // A void names its transaction but no account, so only the form of the bucket id can be checked.
  if (kind == "tx_void") return startsWith(bucketId, "acc-");
  if (kind == "doc_put") return bucketId == "header" || innerId(record, "doc") == bucketId;
  if (kind == "acl_put") return startsWith(bucketId, "acl-");
  if (kind == "catalog_put" || kind == "catalog_keys") return bucketId == "catalog";
  if (kind == "owners_put") return bucketId == "catalog" || bucketId == "header";
  return true;
}

SyncFace syncFaceOf(const Json& record) {
  SyncFace face;
  const std::string kind = kindOf(record);
  if (kind == "header_put") {
    const std::string name(trimWhiteSpace(fieldText(record, "name")));
    if (!name.empty()) face.name = name;
  }
  if (kind == "cover_put") {
    // isCover tells a cleared cover from a record that says nothing of the cover: both have no
    // coverFileId. A null "fileId" reads as empty text and so counts as cleared.
    face.isCover = true;
    const std::string fileId = fieldText(record, "fileId");
    if (!fileId.empty()) face.coverFileId = fileId;
  }
  return face;
}

// The position never moves back, and the order of seqs does not matter: applied 5 with {3, 9, 7}
// gives 9, and with an empty list stays 5. Gaps are not looked at, so 9 is reached without an 8.
std::int64_t nextAppliedSeq(std::int64_t applied, const std::vector<std::int64_t>& seqs) {
  std::int64_t next = std::max<std::int64_t>(applied, 0);
  for (const std::int64_t seq : seqs) next = std::max(next, seq);
  return next;
}

}  // namespace voma
