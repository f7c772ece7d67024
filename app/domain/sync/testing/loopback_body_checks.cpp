/*
 * Checks the JSON body of a sync request and answers with a text naming the first thing wrong, or
 * with nothing. Each public check parses the text once and hands firstOf a list of small checks
 * that run in order and stop at the first fault. The order matters: membersFault settles which
 * members there are before later checks index them, because indexing a const JSON object by a
 * missing name is undefined behaviour. Lists go through rowsFault, which does the same for each
 * row, and comparisons between lists come last, once the rows are known to be well formed. The
 * functions share no state that changes.
 */
#include "domain/sync/testing/loopback_body_checks.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "domain/common/json.h"
#include "domain/sync/testing/loopback_wire_text.h"

namespace voma::test {
namespace {

using Fault = std::optional<std::string>;
using RowCheck = std::function<Fault(const Json&)>;

// Sizes here count decoded bytes, not base64 characters; a key wrap comes to 92 bytes and the
// smallest sealed box to 60.
constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kKeyWrapBytes = 32 + 12 + 16 + 32;  // ephemeral key, nonce, tag, bucket key
constexpr std::size_t kSealedMinimumBytes = 32 + 12 + 16;
constexpr std::size_t kMostWakeupDevices = 32;
constexpr std::size_t kMostKeptDocs = 1000;
constexpr std::size_t kShortestAuthCode = 8;
constexpr long long kInviteSeconds = 900;

// The false turns exceptions off: text that is no JSON gives a discarded value, for which
// is_object() and contains() answer false, so callers can go on to the member check without a try
// block.
Json parsed(const std::string& body) { return Json::parse(body, nullptr, false); }

// The text in `what` is built even when the check passes, so an argument such as body["x"].dump()
// needs its member to exist in either case.
Fault unless(bool ok, const std::string& what) { return ok ? Fault() : Fault(what); }

// The first fault of several checks, in order.
Fault firstOf(std::initializer_list<std::function<Fault()>> checks) {
  // Each check is a function rather than a ready value, so a check that relies on an earlier one
  // is not run at all once the earlier one has failed.
  for (const auto& check : checks) {
    if (Fault fault = check()) return fault;
  }
  return std::nullopt;
}

// Checks a list in three steps: that it is an array, that it has at most `most` rows, and then row
// by row. An empty list passes; a caller that needs a row, such as keyAnswersFault, checks for
// that itself.
Fault rowsFault(const Json& rows, std::size_t most, const std::vector<std::string>& members, const RowCheck& check,
                const std::string& what) {
  if (!rows.is_array()) return what + " is no list";
  if (rows.size() > most) return what + " holds " + std::to_string(rows.size());
  for (const Json& row : rows) {
    // Comes before `check`, which indexes the const row by name without looking whether the member
    // is there.
    if (Fault fault = membersFault(row, members, what + " row")) return fault;
    if (Fault fault = check(row)) return what + " row " + *fault + ": " + row.dump();
  }
  return std::nullopt;
}

Fault rowsFault(const Json& rows, const std::vector<std::string>& members, const RowCheck& check,
                const std::string& what) {
  // Minus one as an unsigned size is the largest value there is, so this form sets no limit on the
  // number of rows.
  return rowsFault(rows, static_cast<std::size_t>(-1), members, check, what);
}

// An empty list passes, since all_of holds for no elements. The limit is inclusive: with `most` at
// 32, 32 ids pass and 33 are refused.
Fault idListFault(const Json& ids, std::size_t most, const std::string& what) {
  if (!ids.is_array() || ids.size() > most) return what + " " + ids.dump();
  const bool allIds = std::all_of(ids.begin(), ids.end(), wireIdText);
  return unless(allIds, what + " " + ids.dump());
}

// Ids in code-unit order, none twice.
Fault sortedIdsFault(const Json& ids, const std::string& what) {
  // Runs first so that the loop below reads as strings only values that wireIdText has accepted.
  if (Fault fault = idListFault(ids, static_cast<std::size_t>(-1), what)) return fault;
  for (std::size_t i = 1; i < ids.size(); ++i) {
    // The strict comparison of neighbours also refuses duplicates: ["a","b"] passes, while
    // ["b","a"] and ["a","a"] both fail. Lists of no or one id skip the loop.
    if (!(ids[i - 1].get<std::string>() < ids[i].get<std::string>())) return what + " unsorted " + ids.dump();
  }
  return std::nullopt;
}

// Collects one member of each row in list order. value() throws when a row is no object or the
// member is no string, so callers use this only after rowsFault has passed the same rows.
std::vector<std::string> column(const Json& rows, const std::string& name) {
  std::vector<std::string> values;
  for (const Json& row : rows) values.push_back(row.value(name, ""));
  return values;
}

Fault keysFault(const Json& body) {
  return firstOf({[&] { return unless(base64OfSize(body["sign_pubkey"], kPublicKeyBytes), "sign_pubkey"); },
                  [&] { return unless(base64OfSize(body["enc_pubkey"], kPublicKeyBytes), "enc_pubkey"); }});
}

// ---- Registration: the rows every variant carries, one per bucket in the same order.
Fault bucketRowsFault(const Json& body) {
  static const std::vector<std::string> kTypes{"header", "account", "doc", "acl", "catalog"};
  const auto bucketRow = [](const Json& row) {
    // A missing type reads as null, which equals none of the names and so counts as unknown.
    const bool known = std::find(kTypes.begin(), kTypes.end(), row.value("type", Json())) != kTypes.end();
    return unless(wireIdText(row["bucket_id"]) && known, "bucket");
  };
  const auto grantRow = [](const Json& row) {
    return unless(wireIdText(row["bucket_id"]) && capText(row["cap"]) && wholeAtLeast(row["epoch"], 1), "grant");
  };
  const auto wrapRow = [](const Json& row) {
    return unless(wireIdText(row["bucket_id"]) && base64OfSize(row["ciphertext"], kKeyWrapBytes), "wrap");
  };
  return firstOf({
      [&] { return rowsFault(body["buckets"], {"bucket_id", "type"}, bucketRow, "buckets"); },
      [&] { return rowsFault(body["grants"], {"bucket_id", "cap", "epoch"}, grantRow, "grants"); },
      [&] { return rowsFault(body["wrapped_keys"], {"bucket_id", "ciphertext"}, wrapRow, "wrapped_keys"); },
      [&] {
        const std::vector<std::string> ids = column(body["buckets"], "bucket_id");
        // Compares order as well as content: buckets a, b with grants b, a is a fault although
        // both name the same two. It stands last because column() needs rows that are already
        // checked.
        return unless(ids == column(body["grants"], "bucket_id") && ids == column(body["wrapped_keys"], "bucket_id"),
                      "buckets, grants and wrapped_keys name other buckets");
      },
  });
}

bool bookCapText(const Json& value) {
  return value == Json("read") || value == Json("write") || value == Json("admin") || value == Json("sub-admin");
}

// A device registering itself: "inherit", every account only for the owner's devices.
Fault ownAccessFault(const Json& body) {
  const Json access = body["account_access"];
  // Only "admin" makes all_accounts true; a device registering itself as "sub-admin" must send
  // false, like a reader or writer. The cap is "write" in either case and the list of account ids
  // is empty.
  const bool admin = body["book_cap"] == Json("admin");
  return firstOf({
      [&] { return membersFault(access, {"mode", "cap", "all_accounts", "account_ids"}, "account_access"); },
      [&] {
        const bool ok = access["mode"] == Json("inherit") && access["cap"] == Json("write") &&
                        access["all_accounts"] == Json(admin) && access["account_ids"] == Json::array();
        return unless(ok, "account_access " + access.dump());
      },
  });
}

// Another device's registration: "replace" with the policy version, or "inherit".
Fault memberAccessFault(const Json& access) {
  // Read before the member check, because the mode decides which members to expect. The
  // is_object() test guards value(), which throws on other JSON types.
  const bool replace = access.is_object() && access.value("mode", Json()) == Json("replace");
  // "replace" carries a version as its second member. Under "inherit" a version is not in the
  // expected list, so sending one is a fault of shape.
  const std::vector<std::string> members =
      replace ? std::vector<std::string>{"mode", "version", "all_accounts", "cap", "account_ids"}
              : std::vector<std::string>{"mode", "all_accounts", "cap", "account_ids"};
  return firstOf({
      [&] { return membersFault(access, members, "account_access"); },
      [&] { return unless(replace || access["mode"] == Json("inherit"), "account_access mode"); },
      [&] { return unless(!replace || wholeAtLeast(access["version"], 0), "account_access version"); },
      [&] { return unless(access["all_accounts"].is_boolean() && capText(access["cap"]), "account_access " + access.dump()); },
      [&] { return sortedIdsFault(access["account_ids"], "account_ids"); },
  });
}

Fault pendingDocsFault(const Json& rows) {
  const auto row = [](const Json& doc) { return unless(wireIdText(doc["bucket_id"]) && capText(doc["cap"]), "doc"); };
  return rowsFault(rows, {"bucket_id", "cap"}, row, "pending_docs");
}

// Builds the member list in wire order for the variant at hand. A device registering itself with a
// member_id is held to kind, sign_pubkey, enc_pubkey, book_cap, account_access, member_id,
// buckets, grants, wrapped_keys; for another device member_id comes before account_access instead.
// With no account_access in an own registration, a stray member_id is not added and so stands
// outside the expected members.
std::vector<std::string> registrationMembers(const Json& body, bool itself) {
  const std::vector<std::string> head{"kind", "sign_pubkey", "enc_pubkey", "book_cap"};
  std::vector<std::string> middle;
  if (!itself) {
    middle = {"member_id", "account_access", "pending_docs"};
  } else if (body.contains("account_access")) {
    middle = {"account_access"};
    if (body.contains("member_id")) middle.push_back("member_id");
  }
  std::vector<std::string> members = head;
  members.insert(members.end(), middle.begin(), middle.end());
  for (const char* tail : {"buckets", "grants", "wrapped_keys"}) members.push_back(tail);
  return members;
}

// Relies on registrationFault having run membersFault first, so the members of the chosen variant
// exist. For another device any string will do as member_id, even an empty one; for the device
// itself it may be left out but not be empty.
Fault variantFault(const Json& body, bool itself) {
  if (!itself) {
    return firstOf({[&] { return unless(body["member_id"].is_string(), "member_id"); },
                    [&] { return memberAccessFault(body["account_access"]); },
                    [&] { return pendingDocsFault(body["pending_docs"]); }});
  }
  const bool human = body["kind"] == Json("human");
  // An own registration without account_access is taken as the first buckets of a new book, which
  // only a human device with the "admin" cap may send.
  if (!body.contains("account_access")) {
    return unless(human && body["book_cap"] == Json("admin"), "first buckets of " + body["book_cap"].dump());
  }
  const bool memberOk = !body.contains("member_id") || (body["member_id"].is_string() && body["member_id"] != Json(""));
  return firstOf({[&] { return unless(human && memberOk, "own registration"); },
                  [&] { return ownAccessFault(body); }});
}

}  // namespace

Fault createBookFault(const std::string& text) {
  const Json body = parsed(text);
  return firstOf({
      [&] { return membersFault(body, {"book_id", "protocol", "kind", "sign_pubkey", "enc_pubkey"}, "book"); },
      [&] { return unless(wireIdText(body["book_id"]), "book_id"); },
      [&] { return unless(body["protocol"] == Json("voma-sync/1") && body["kind"] == Json("human"), "protocol or kind"); },
      [&] { return keysFault(body); },
  });
}

Fault registrationFault(const std::string& text, const std::string& target, const std::string& signer) {
  const Json body = parsed(text);
  // Whether the device in the path is the signer picks the variant. "plugin" passes the general
  // kind check below, but variantFault accepts only "human" from a device registering itself, so a
  // plugin must be registered by another device.
  const bool itself = target == signer;
  return firstOf({
      [&] { return membersFault(body, registrationMembers(body, itself), "registration"); },
      [&] { return unless(body["kind"] == Json("human") || body["kind"] == Json("plugin"), "kind"); },
      [&] { return keysFault(body); },
      [&] { return unless(bookCapText(body["book_cap"]), "book_cap " + body["book_cap"].dump()); },
      [&] { return variantFault(body, itself); },
      [&] { return bucketRowsFault(body); },
  });
}

Fault inviteFault(const std::string& text) {
  const Json body = parsed(text);
  return firstOf({
      [&] { return membersFault(body, {"auth_code", "package", "device_id", "ttl_seconds"}, "invite"); },
      [&] {
        const Json code = body["auth_code"];
        // The length is counted in bytes of the string, so seven bytes fail and eight pass.
        return unless(code.is_string() && code.get<std::string>().size() >= kShortestAuthCode, "auth_code");
      },
      [&] { return unless(base64OfSize(body["package"], kSealedMinimumBytes, true), "package"); },
      [&] { return unless(wireIdText(body["device_id"]), "device_id"); },
      [&] { return unless(body["ttl_seconds"] == Json(kInviteSeconds), "ttl_seconds"); },
  });
}

// The asker's key goes back as the server sent it.
Fault keyAnswersFault(const std::string& text) {
  const Json body = parsed(text);
  const auto answer = [](const Json& row) {
    const bool ok = wireIdText(row["device_id"]) && wireIdText(row["bucket_id"]) &&
                    row["enc_pubkey"].is_string() && wholeAtLeast(row["epoch"], 1) &&
                    base64OfSize(row["ciphertext"], kKeyWrapBytes);
    return unless(ok, "answer");
  };
  return firstOf({
      [&] { return membersFault(body, {"keys"}, "key answers"); },
      [&] { return unless(body["keys"].is_array() && !body["keys"].empty(), "no key answers"); },
      [&] {
        return rowsFault(body["keys"], {"device_id", "bucket_id", "enc_pubkey", "epoch", "ciphertext"}, answer, "keys");
      },
  });
}

// Every device grant and member grant in a new bucket must have the cap "write"; "read" or "admin"
// is a fault. The three lists may be empty as far as their own checks go.
Fault bucketCreationFault(const std::string& text) {
  const Json body = parsed(text);
  const auto grant = [](const Json& row) { return unless(wireIdText(row["device_id"]) && row["cap"] == Json("write"), "grant"); };
  const auto wrap = [](const Json& row) {
    return unless(wireIdText(row["device_id"]) && base64OfSize(row["ciphertext"], kKeyWrapBytes), "wrap");
  };
  const auto member = [](const Json& row) {
    const bool named = row["member_id"].is_string() && row["member_id"] != Json("");
    return unless(named && row["cap"] == Json("write"), "member grant");
  };
  return firstOf({
      [&] { return membersFault(body, {"bucket_id", "grants", "wrapped_keys", "member_grants"}, "bucket"); },
      [&] { return unless(wireIdText(body["bucket_id"]), "bucket_id"); },
      [&] { return rowsFault(body["grants"], {"device_id", "cap"}, grant, "grants"); },
      [&] { return rowsFault(body["wrapped_keys"], {"device_id", "ciphertext"}, wrap, "wrapped_keys"); },
      [&] { return rowsFault(body["member_grants"], {"member_id", "cap"}, member, "member_grants"); },
      [&] {
        // One wrapped key per granted device, in the same order, so that row n of one list belongs
        // to row n of the other.
        return unless(column(body["grants"], "device_id") == column(body["wrapped_keys"], "device_id"),
                      "grants and wrapped_keys name other devices");
      },
  });
}

// Compares the raw text instead of parsing it: "{ }" is the same JSON but is refused.
Fault sealFault(const std::string& body) { return unless(body == "{}", "seal body '" + body + "'"); }

Fault leaveFault(const std::string& text) {
  const Json body = parsed(text);
  // An empty successor is allowed and names nobody; anything else has to be a well-formed id.
  // Whether such a device exists is not asked here.
  return firstOf({
      [&] { return membersFault(body, {"successor"}, "leave"); },
      [&] { return unless(body["successor"] == Json("") || wireIdText(body["successor"]), "successor"); },
  });
}

Fault wakeupFault(const std::string& text) {
  const Json body = parsed(text);
  const bool kind = body.is_object() && body.contains("kind");
  const std::vector<std::string> members =
      kind ? std::vector<std::string>{"doc_id", "devices", "kind", "todo"} : std::vector<std::string>{"doc_id", "devices", "todo"};
  return firstOf({
      [&] { return membersFault(body, members, "wakeup"); },
      [&] { return unless(wireIdText(body["doc_id"]), "doc_id"); },
      [&] { return idListFault(body["devices"], kMostWakeupDevices, "devices"); },
      [&] { return unless(!kind || (body["kind"].is_string() && body["kind"] != Json("")), "kind"); },
      [&] { return unless(body["todo"] == Json(true), "todo"); },
  });
}

// An empty list passes, which asks to keep nothing; the limit of 1000 ids is inclusive.
Fault keepTodoFault(const std::string& text) {
  const Json body = parsed(text);
  return firstOf({
      [&] { return membersFault(body, {"keep"}, "keep"); },
      [&] { return idListFault(body["keep"], kMostKeptDocs, "keep"); },
  });
}

}  // namespace voma::test
