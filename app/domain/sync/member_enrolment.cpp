/*
 * Enrols a member's device: registers it with wrapped bucket keys, posts its first access list
 * when one is given, and leaves an invite package sealed to its public key. EnrolRun loads the
 * device, state and keys, and planRows must run before the wrapping and the package, which both
 * read the rows it collects. The caps the server answers with, when it sends them, decide which
 * accounts the list and package show. The run works on state of its own and saves it once, after
 * the invite is accepted.
 */
#include "domain/sync/member_enrolment.h"

#include <QDateTime>

#include <map>
#include <set>

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/server_book_keys.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_key_notes.h"
#include "domain/sync/sync_plain.h"

namespace voma {
namespace {

using Word = std::optional<std::string>;
using Caps = std::map<std::string, std::string>;

// Joins groups and grants: one group open to all accounts opens all, and the ids are the union of
// both, sorted and without duplicates by way of the set.
Json inheritedAccess(const Enrolment& e) {
  const bool admin = e.bookCap == "admin";
  bool all = admin;
  bool changes = false;
  std::set<std::string> ids;
  for (const GrantRow& grant : e.accountGrants) ids.insert(grant.id);
  for (const PermissionGroup& group : e.groups) {
    all = all || group.allAccounts;
    changes = changes || group.changesEntries();
    ids.insert(group.accountIds.begin(), group.accountIds.end());
  }
  // The order of the cases decides. An admin writes; with groups, one that changes entries is
  // enough for write and the grants' caps don't count; without groups the first grant speaks for
  // all; with neither, the book cap does. Two groups of which one changes entries, next to a read
  // grant, give write.
  std::string cap;
  if (admin) {
    cap = "write";
  } else if (!e.groups.empty()) {
    cap = changes ? "write" : "read";
  } else if (!e.accountGrants.empty()) {
    cap = e.accountGrants.front().cap;
  } else {
    cap = e.bookCap == "read" ? "read" : "write";
  }
  return Json{{"mode", "inherit"}, {"all_accounts", all}, {"cap", cap}, {"account_ids", Json(ids)}};
}

// The access list as the new device may read it: with the server's account
// grants, only the granted accounts, and the member's granted ids set to them.
Json narrowedAcl(Json plain, const Caps& granted, const std::string& memberId) {
  // Accounts without a text id are dropped like ungranted ones. With accounts a1 and a2 and a cap
  // for a2 alone, a2 stays and the member's grantedAccountIds becomes [a2].
  if (plain.contains("accounts") && plain["accounts"].is_array()) {
    Json kept = Json::array();
    for (const Json& account : plain["accounts"]) {
      if (account.is_object() && account.value("id", Json()).is_string() &&
          granted.count(account["id"].get<std::string>())) {
        kept.push_back(account);
      }
    }
    plain["accounts"] = kept;
  }
  if (plain.contains("members") && plain["members"].is_array()) {
    Json ids = Json::array();
    for (const auto& [id, cap] : granted) ids.push_back(id);
    for (Json& member : plain["members"]) {
      // A member without an id reads as null, matches no member id and stays unchanged.
      if (member.is_object() && member.value("id", Json()) == Json(memberId)) member["grantedAccountIds"] = ids;
    }
  }
  return plain;
}

// Text that Qt can't parse gives nothing rather than an error; 1970-01-01T00:00:01Z gives 1000.
std::optional<std::int64_t> isoMillis(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QDateTime time = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time.toMSecsSinceEpoch();
}

// Serves for one enrolment only, since planRows appends to rows and pendingDocs without clearing
// them.
struct EnrolRun {
  CloudSyncClient& client;
  SyncBookPlace place;
  Book book;
  Enrolment e;
  SyncDevice device;
  Json state;
  BucketKeys keys;
  std::vector<TargetRow> rows;
  std::vector<GrantRow> pendingDocs;

  QCoro::Task<Word> run() {
    device = co_await client.secrets().device();
    // Enrolling the device that runs this is an error, whereas registering access for it in
    // member_access.cpp counts as success.
    if (e.card.deviceId == device.id) co_return std::string("invalid");
    state = co_await client.secrets().bookState(book.id);
    keys = heldBucketKeys(state);
    if (!holdsKey(keys, "header")) co_return std::string("need_sync");
    if (Word error = co_await discoverAccountProtocol(client, place, device, state)) co_return error;
    const bool admin = e.bookCap == "admin" || e.bookCap == "sub-admin";
    // Checked before the registration, because an administrator's rows must carry the catalog key.
    if (admin && !holdsKey(keys, "catalog")) co_return std::string("need_sync");
    if (Word error = co_await planRows(admin)) co_return error;

    const std::vector<std::string> wraps = co_await wrapRowKeys(rows, keys, e.card.encPublicKey);
    Json body = registrationBody(e.card, e.bookCap, e.memberId, inheritedAccess(e), pendingDocs, rows, wraps);
    const SyncReply reply = co_await putRegistration(client, place, device, e.card.deviceId, std::move(body));
    if (reply.status != 200) co_return syncHttpError(reply);
    const Json answer = syncReplyJson(reply);
    noteAccountVersions(state, answer);
    const std::optional<Caps> serverCaps = accountCapsFromReply(answer);
    Caps effective;
    // The server's caps win over the requested ones. Asked for a1 write and answered a1 read, the
    // package says read; with no caps in the answer it says write.
    if (serverCaps) {
      effective = *serverCaps;
    } else {
      for (const GrantRow& grant : e.accountGrants) effective[grant.id] = grant.cap;
    }
    ServerBookKeys repairer;
    repairer.setKnownDevices([card = e.card](const std::string&) { return knownDeviceKeysOf({card}); });
    // Runs before the list and package are built, so both use the keys as they stand after the
    // repair.
    const KeyRepair repair = co_await repairer.repairBucketKeys(client, place, device, state, keys);
    if (repair.error) co_return repair.error;
    if (!repair.supported && !pendingDocs.empty()) co_return std::string("need_sync");
    // The list goes before the invite, so a list the server refuses leaves no invitation behind.
    if (e.aclPlain) {
      if (Word error = co_await postFirstAcl(serverCaps)) co_return error;
    }
    if (Word error = co_await postInvite(serverCaps.has_value(), effective)) co_return error;
    state["deks"] = keys;
    // The one save of the run: an earlier return leaves the stored state as it was.
    co_await client.secrets().saveBookInPlace(book.id, state);
    co_return std::nullopt;
  }

  QCoro::Task<Word> planRows(bool admin) {
    const bool managed = accountKeyProtocol2(state);
    rows.push_back({admin ? "write" : "read", "header", "header"});
    for (const GrantRow& grant : e.accountGrants) {
      if (!validSyncId(grant.id) || !grantCapOk(grant.cap)) co_return std::string("invalid");
      // The grant is checked even when protocol 2 means that no row, and so no key, is sent for
      // it.
      if (managed) continue;
      if (!holdsKey(keys, grant.id)) co_return std::string("need_sync");
      rows.push_back({grant.cap, grant.id, "account"});
    }
    for (const GrantRow& doc : e.docGrants) {
      // A bad document ends the enrolment, unlike a registration in member_access.cpp, which skips
      // it.
      if (!validSyncId(doc.id) || !grantCapOk(doc.cap)) co_return std::string("invalid");
      if (holdsKey(keys, doc.id)) {
        rows.push_back({doc.cap, doc.id, "doc"});
      } else {
        pendingDocs.push_back(doc);
      }
    }
    if (!pendingDocs.empty() && !managed) {
      if (Word error = co_await checkPendingDocSupport(client, place, device)) co_return error;
    }
    const std::string aclId = "acl-" + e.card.deviceId;
    // The key must exist before the rows are wrapped, and postFirstAcl seals the list with it. A
    // key already held is kept.
    if (!holdsKey(keys, aclId)) keys[aclId] = bytesToBase64(BookCrypto::randomBytes(kBucketKeyBytes));
    // Only a full admin may write its own list; a sub-admin gets write on header and catalog but
    // reads this one.
    rows.push_back({e.bookCap == "admin" ? "write" : "read", aclId, "acl"});
    if (e.bookCap == "admin") {
      // A further device of the owner may write every access list this device keeps.
      for (const auto& [id, key] : keys) {
        // Skips the new device's own list, which has its row already, and entries without a key,
        // which couldn't be wrapped.
        if (id != aclId && id.starts_with("acl-") && validSyncId(id) && !key.empty()) rows.push_back({"write", id, "acl"});
      }
    }
    if (admin && holdsKey(keys, "catalog")) rows.push_back({"write", "catalog", "catalog"});
    co_return std::nullopt;
  }

  QCoro::Task<Word> postFirstAcl(const std::optional<Caps>& serverCaps) {
    const std::string aclId = "acl-" + e.card.deviceId;
    if (!holdsKey(keys, aclId)) co_return std::string("need_sync");
    const Json plain = serverCaps ? narrowedAcl(*e.aclPlain, *serverCaps, e.memberId) : *e.aclPlain;
    const std::string text = syncPlainJson(plain);
    // Keys and items are matched by position. With one of each, boxes.at(0) is the sealed list,
    // and at() throws should none come back.
    std::vector<Bytes> boxKeys{*base64ToBytes(keys[aclId])};
    std::vector<Bytes> items{Bytes(text.begin(), text.end())};
    const std::vector<Bytes> boxes = co_await sealSecretBoxes(std::move(boxKeys), std::move(items));
    Json op{{"bucket_id", aclId}, {"ciphertext", bytesToBase64(boxes.at(0))}};
    Json body{{"ops", Json::array({op})}};
    std::string tail = "/ops";
    const SyncReply reply = co_await sendBookRequest(client, place, device, kSyncPost, std::move(tail), std::move(body));
    // Success for this post and for the invite is 201, not the 200 of the registration.
    if (reply.status != 201) co_return syncHttpError(reply);
    co_return std::nullopt;
  }

  // The field names are a contract with readPackage in invite_packages.cpp, which refuses a
  // package unless bookId, serverUrl, tlsPin and role are text and deks is an object.
  Json package(bool serverGranted, const Caps& effective) const {
    Json accounts = Json::array();
    for (const auto& [id, cap] : effective) accounts.push_back({{"id", id}, {"cap", cap}});
    Json groups = Json::array();
    for (const PermissionGroup& group : e.groups) groups.push_back(group.toJson());
    Json deks = Json::object();
    for (const TargetRow& row : rows) {
      // Account keys go in only when the server named no caps. For rows header, acc-1 and acl-d1,
      // an answer with caps leaves header and acl-d1 in deks; without caps all three are there.
      if (row.type == "account" && (serverGranted || !effective.count(row.id))) continue;
      deks[row.id] = keys.at(row.id);
    }
    return Json{{"v", 1},           {"serverUrl", place.server}, {"tlsPin", place.pin}, {"bookId", book.id},
                {"role", e.role},   {"memberId", e.memberId},    {"accounts", accounts}, {"permGroups", groups},
                {"deks", deks}};
  }

  QCoro::Task<Word> postInvite(bool serverGranted, const Caps& effective) {
    const std::string text = package(serverGranted, effective).dump();
    const Bytes sealed = co_await sealTo(*base64ToBytes(e.card.encPublicKey), Bytes(text.begin(), text.end()));
    Json body{{"auth_code", e.authCode}, {"package", bytesToBase64(sealed)}, {"device_id", e.card.deviceId},
              {"ttl_seconds", kInviteSeconds}};
    std::string tail = "/invites";
    const SyncReply reply = co_await sendBookRequest(client, place, device, kSyncPost, std::move(tail), std::move(body));
    if (reply.status != 201) co_return syncHttpError(reply);
    // An answer without a readable expiry still counts as an invitation; only the callback is left
    // out. The callback runs before the state is saved.
    if (const std::optional<std::int64_t> expires = isoMillis(syncReplyJson(reply).value("expires_at", Json()))) {
      if (e.onInvited) e.onInvited(*expires);
    }
    co_return std::nullopt;
  }
};

Word checkEnrolment(const SyncBookPlace& place, const Enrolment& e) {
  if (!syncPlaceReady(place)) return std::string("missing_server");
  if (!bookCapOk(e.bookCap)) return std::string("invalid");
  if (e.authCode.size() < kMinAuthCodeLength) return std::string("invalid");
  if (!validSyncId(e.card.deviceId) || !validSyncId("acl-" + e.card.deviceId)) return std::string("invalid");
  // Decoded only to test it; postInvite decodes it again without a check and relies on this one.
  const std::optional<Bytes> encKey = base64ToBytes(e.card.encPublicKey);
  if (!encKey || encKey->size() != kBucketKeyBytes) return std::string("invalid");
  return std::nullopt;
}

QCoro::Task<Word> enrolNow(CloudSyncClient& client, SyncBookPlace place, Book book, Enrolment enrolment) {
  // Braces fill the members by position. The empty ones are device, state, keys, rows and
  // pendingDocs, which run and planRows fill.
  EnrolRun run{client, std::move(place), std::move(book), std::move(enrolment), {}, {}, {}, {}, {}};
  std::exception_ptr failure;
  try {
    co_return co_await run.run();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

}  // namespace

QCoro::Task<std::optional<std::string>> enrollMember(CloudSyncClient& client, Book book, Enrolment enrolment) {
  const SyncBookPlace place{book.id, book.serverUrl.value_or(""), book.tlsPin.value_or("")};
  if (Word refused = checkEnrolment(place, enrolment)) co_return refused;
  // Copied before book is moved into the job.
  std::string bookId = book.id;
  // enrolNow takes its other arguments by value, so they stay valid in the coroutine once the job
  // has returned; client is held by reference and must outlive the task.
  std::function<QCoro::Task<Word>()> job = [&client, place, book = std::move(book),
                                            enrolment = std::move(enrolment)] {
    return enrolNow(client, place, book, enrolment);
  };
  QCoro::Task<Word> turn = exclusiveBook<Word>(std::move(bookId), std::move(job));
  co_return co_await std::move(turn);
}

}  // namespace voma
