/*
 * Brings one device's registration on the book's server in line with a member's rights. AccessRun
 * works out what the device should get, reduces it to a fingerprint text and stops when that
 * equals the stored one; otherwise it wraps the bucket keys to the device, registers it, repairs
 * keys, saves the state and only then hands state and keys back. It works on copies, so a run that
 * fails leaves the caller's values alone. putMemberAccess loads the device, state and keys itself
 * inside the exclusive section, while registerMemberAccess expects its caller to hold that
 * section.
 */
#include "domain/sync/member_access.h"

#include <algorithm>

#include "domain/sync/bucket_key_text.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/server_book_keys.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

using Word = std::optional<std::string>;

// Rows with the same id keep their given order.
void sortById(std::vector<GrantRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const GrantRow& a, const GrantRow& b) { return a.id < b.id; });
}

Json accountAccessOf(const MemberAccess& access, const std::vector<GrantRow>& sortedGrants, const Json& state) {
  // Stays 0 when the state notes no version for this member.
  long long version = 0;
  const Json versions = state.value("accountPolicyVersions", Json::object());
  if (versions.is_object()) version = syncWholeOf(versions.value(access.memberId, Json()), 0);
  Json ids = Json::array();
  // A scope, even an empty one, takes the place of the grants: scope {a, b} with a grant for c
  // sends only a and b.
  if (access.accountScope) {
    for (const std::string& id : *access.accountScope) ids.push_back(id);  // a set: sorted
  } else {
    for (const GrantRow& row : sortedGrants) ids.push_back(row.id);
  }
  return Json{{"mode", "replace"}, {"version", version}, {"all_accounts", access.allAccounts},
              {"cap", access.accountCap}, {"account_ids", std::move(ids)}};
}

// One registration's working copies; the caller's state and keys change only at the end.
struct AccessRun {
  CloudSyncClient& client;
  SyncBookKeys& bookKeys;
  SyncBookPlace place;
  SyncDevice device;
  MemberAccess access;
  Json& state;
  BucketKeys& heldKeys;
  BucketKeys keys;

  QCoro::Task<Word> run() {
    const std::string aclId = "acl-" + access.card.deviceId;
    std::vector<GrantRow> accountGrants = access.accountGrants;
    // Sorted before the fingerprint is built, so the same grants in another order don't cause a
    // new registration.
    sortById(accountGrants);
    if (access.card.deviceId == device.id) co_return std::nullopt;  // a device never registers itself here
    keys = heldKeys;
    if (!holdsKey(keys, "header")) co_return std::string("need_sync");
    // A missing access-list key is made only where this device keeps the book's keys, and it sits
    // in the run's copy until the registration succeeds. Elsewhere the fingerprint carries no-acl
    // and send adds no row for the device's own list.
    if (!holdsKey(keys, aclId) && syncKeepsKeys(state)) {
      keys[aclId] = bytesToBase64(BookCrypto::randomBytes(kBucketKeyBytes));
    }
    // parts keeps a reference to this run's access, so access must not be moved from or changed
    // until send is done.
    AccessPrintParts parts{access, accountGrants, "", !holdsKey(keys, aclId), {}, {}, false, {}};
    const bool admin = access.bookCap == "admin" || access.bookCap == "sub-admin";
    parts.headerCap = admin ? "write" : "read";
    for (const GrantRow& doc : access.docGrants) {
      // Rows with a bad id or cap are dropped quietly here, while a bad account grant ends send
      // with "invalid". A document whose key isn't held is listed as pending, without a wrapped
      // key.
      if (!validSyncId(doc.id) || !grantCapOk(doc.cap)) continue;
      (holdsKey(keys, doc.id) ? parts.docTargets : parts.pendingDocs).push_back(doc);
    }
    sortById(parts.docTargets);
    if (admin) {
      for (const std::string& id : access.sharedAclIds) {
        // The device's own list is left out because send gives it a row of its own. The ids come
        // from a set, so shares end up sorted.
        if (id != aclId && id.starts_with("acl-") && validSyncId(id) && holdsKey(keys, id)) parts.shares.push_back(id);
      }
    }
    if (admin && access.administers) {
      // Without the catalog key an administering device isn't registered with less; the caller is
      // told to sync first.
      if (!holdsKey(keys, "catalog")) co_return std::string("need_sync");
      parts.catalog = true;
    }
    const std::string print = accessFingerprint(parts);
    const Json stored = state.value("access", Json::object());
    // Compares with the text stored after the last success. A missing entry reads as null and
    // equals no text, so a first registration is sent.
    if (stored.is_object() && stored.value(access.card.deviceId, Json()) == Json(print)) co_return std::nullopt;
    co_return co_await send(parts, print);
  }

  QCoro::Task<Word> send(const AccessPrintParts& parts, const std::string& print) {
    // Protocol notes, epoch and fingerprint go into this copy, so an early return drops them
    // together.
    Json working = state;
    if (Word error = co_await discoverAccountProtocol(client, place, device, working)) co_return error;
    const bool managed = accountKeyProtocol2(working);
    if (!parts.pendingDocs.empty() && !managed) {
      if (Word error = co_await checkPendingDocSupport(client, place, device)) co_return error;
    }
    // Row order matters: header, accounts, documents and own list come first, and the optional
    // catalog and shared rows follow the targets mark, so that the retry can cut them off the end.
    std::vector<TargetRow> rows{{parts.headerCap, "header", "header"}};
    for (const GrantRow& grant : parts.accountGrants) {
      if (!validSyncId(grant.id) || !grantCapOk(grant.cap)) co_return std::string("invalid");
      // Under account-key protocol 2 no account key is wrapped; the accounts travel only in the
      // account access object.
      if (managed) continue;
      if (!holdsKey(keys, grant.id)) co_return std::string("need_sync");
      rows.push_back({grant.cap, grant.id, "account"});
    }
    for (const GrantRow& doc : parts.docTargets) rows.push_back({doc.cap, doc.id, "doc"});
    const std::string aclId = "acl-" + access.card.deviceId;
    if (holdsKey(keys, aclId)) rows.push_back({access.ownsOwnAcl ? "write" : "read", aclId, "acl"});
    const std::size_t targets = rows.size();
    if (parts.catalog) rows.push_back({"write", "catalog", "catalog"});
    for (const std::string& share : parts.shares) rows.push_back({"write", share, "acl"});

    const std::vector<std::string> wraps = co_await wrapRowKeys(rows, keys, access.card.encPublicKey);
    const Json accountAccess = accountAccessOf(access, parts.accountGrants, working);
    Json body = registrationBody(access.card, access.bookCap, access.memberId, accountAccess, parts.pendingDocs, rows, wraps);
    SyncReply reply = co_await putRegistration(client, place, device, access.card.deviceId, std::move(body));
    // With a header, two documents, own list, catalog and one share, rows holds 6 and targets is
    // 4, so the retry sends the first 4 with their wraps. When there were no optional rows, a 400
    // is final.
    if (reply.status == 400 && rows.size() > targets) {
      // A server that takes no catalog or shared rows is asked for the member's own.
      rows.resize(targets);
      const std::vector<std::string> fewer(wraps.begin(), wraps.begin() + static_cast<std::ptrdiff_t>(targets));
      Json plain = registrationBody(access.card, access.bookCap, access.memberId, accountAccess, parts.pendingDocs, rows, fewer);
      reply = co_await putRegistration(client, place, device, access.card.deviceId, std::move(plain));
    }
    if (reply.status != 200) co_return syncHttpError(reply);
    const KeyRepair repair = co_await bookKeys.repairBucketKeys(client, place, device, working, keys);
    if (repair.error) co_return repair.error;
    // Pending documents depend on key repair. Without it the run ends before the fingerprint is
    // stored, so the next attempt registers again.
    if (!repair.supported && !parts.pendingDocs.empty()) co_return std::string("need_sync");
    noteGrantEpoch(working, syncReplyJson(reply), true);
    if (!working.contains("access") || !working["access"].is_object()) working["access"] = Json::object();
    working["access"][access.card.deviceId] = print;
    working["deks"] = keys;
    // Saving comes before the caller's state and keys are replaced, so a throw here leaves them as
    // they were.
    co_await client.secrets().saveBook(place.bookId, working);
    state = std::move(working);
    heldKeys = keys;
    co_return std::nullopt;
  }
};

Word checkAccess(const SyncBookPlace& place, const MemberAccess& access) {
  if (!syncPlaceReady(place)) return std::string("missing_server");
  if (!bookCapOk(access.bookCap)) return std::string("invalid");
  // The prefixed id is checked as well, since it serves as a bucket id of its own.
  if (!validSyncId(access.card.deviceId) || !validSyncId("acl-" + access.card.deviceId)) return std::string("invalid");
  return std::nullopt;
}

QCoro::Task<Word> putNow(CloudSyncClient& client, Book book, MemberAccess access) {
  std::exception_ptr failure;
  try {
    const SyncBookPlace place{book.id, book.serverUrl.value_or(""), book.tlsPin.value_or("")};
    SyncDevice device = co_await client.secrets().device();
    Json state = co_await client.secrets().bookState(book.id);
    BucketKeys keys = heldBucketKeys(state);
    ServerBookKeys bookKeys;
    // Whatever id is asked for, the answer is built from this one card.
    bookKeys.setKnownDevices([card = access.card](const std::string&) { return knownDeviceKeysOf({card}); });
    co_return co_await registerMemberAccess(client, bookKeys, place, std::move(device), std::move(access), state, keys);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

}  // namespace

// Changing the leading tag or the form of a line makes stored fingerprints differ, so devices get
// registered again. A member m1 with book cap read, account cap read and one grant a1 gives the
// lines access-v4, all-accounts:false, account-cap:read, read, m1, header:read, a1:read.
std::string accessFingerprint(const AccessPrintParts& parts) {
  const MemberAccess& access = parts.access;
  std::vector<std::string> lines{"access-v4",
                                 std::string("all-accounts:") +
                                     (access.allAccounts || access.bookCap == "admin" ? "true" : "false"),
                                 "account-cap:" + access.accountCap};
  if (access.accountScope) {
    for (const std::string& id : *access.accountScope) lines.push_back("scope:" + id);
  }
  lines.push_back(access.bookCap);
  lines.push_back(access.memberId);
  lines.push_back("header:" + parts.headerCap);
  if (access.ownsOwnAcl) lines.push_back("owner-acl");
  if (parts.noAcl) lines.push_back("no-acl");
  for (const GrantRow& row : parts.accountGrants) lines.push_back(row.id + ":" + row.cap);
  for (const GrantRow& row : parts.docTargets) lines.push_back("doc:" + row.id + ":" + row.cap);
  for (const GrantRow& row : parts.pendingDocs) lines.push_back("pending-doc:" + row.id + ":" + row.cap);
  if (parts.catalog) lines.push_back("catalog");
  for (const std::string& share : parts.shares) lines.push_back("share:" + share);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

QCoro::Task<std::optional<std::string>> registerMemberAccess(CloudSyncClient& client, SyncBookKeys& bookKeys,
                                                             SyncBookPlace place, SyncDevice device,
                                                             MemberAccess access, Json& state, BucketKeys& keys) {
  if (Word refused = checkAccess(place, access)) co_return refused;
  // The run borrows client, bookKeys, state and keys by reference, so these must outlive the
  // awaited task.
  AccessRun run{client, bookKeys, std::move(place), std::move(device), std::move(access), state, keys, {}};
  std::exception_ptr failure;
  try {
    co_return co_await run.run();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

QCoro::Task<std::optional<std::string>> putMemberAccess(CloudSyncClient& client, Book book, MemberAccess access) {
  const SyncBookPlace place{book.id, book.serverUrl.value_or(""), book.tlsPin.value_or("")};
  // Refused before the exclusive section is taken, so bad input doesn't wait for other work on the
  // book.
  if (Word refused = checkAccess(place, access)) co_return refused;
  std::string bookId = book.id;
  // Named, not temporaries of the co_await: GCC 12 destroys those twice.
  std::function<QCoro::Task<Word>()> job = [&client, book = std::move(book), access = std::move(access)] {
    return putNow(client, book, access);
  };
  QCoro::Task<Word> turn = exclusiveBook<Word>(std::move(bookId), std::move(job));
  co_return co_await std::move(turn);
}

}  // namespace voma
