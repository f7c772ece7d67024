/*
 * Fetches the invitations waiting on a server, opens each with the device's own key and turns the
 * usable ones into claimed books. Opening runs from Base64 to sealed wrap to JSON, then
 * readPackage checks the shape and packageFits the values, and a failure at any step drops that
 * package alone. A second pass reduces the result to one entry per book, and a separate call
 * stores the join under the book's exclusive section.
 */
#include "domain/sync/invite_packages.h"

#include <QDebug>

#include <algorithm>

#include "domain/common/json.h"
#include "domain/pairing/cloud_address.h"
#include "domain/sync/bucket_key_text.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_box.h"

namespace voma {
namespace {

// A missing key reads as null and so as no text. The value must be an object, since value() throws
// on other JSON types.
bool isText(const Json& object, const char* key) { return object.value(key, Json()).is_string(); }

// The package's book, server and role are ones this device may act on.
bool packageFits(const ClaimedBook& book, const std::string& polledServer, const std::string& polledPin) {
  // Both sides are normalized before comparing, so spellings that normalize alike still match.
  const std::string server = normalizeCloudUrl(book.serverUrl);
  if (!validSyncId(book.bookId) || !cloudAddressOk(server)) return false;
  if (server != normalizeCloudUrl(polledServer) || normalizeCloudPin(book.tlsPin) != normalizeCloudPin(polledPin)) return false;
  if (book.role != "owner" && book.role != "member" && book.role != "viewer") return false;
  // One unusable id or key refuses the whole package; a package with no keys at all passes here.
  return std::all_of(book.deks.begin(), book.deks.end(),
                     [](const auto& key) { return validSyncId(key.first) && bucketKeyFromBase64(key.second); });
}

// Required fields refuse the package when absent or of another type, while faulty account and
// group rows are skipped. The values themselves are left for packageFits.
std::optional<ClaimedBook> readPackage(const Json& package) {
  if (!package.is_object()) return std::nullopt;
  for (const char* key : {"bookId", "serverUrl", "tlsPin", "role"}) {
    if (!isText(package, key)) return std::nullopt;
  }
  if (!package.value("deks", Json()).is_object()) return std::nullopt;
  ClaimedBook book;
  book.bookId = package["bookId"].get<std::string>();
  book.serverUrl = package["serverUrl"].get<std::string>();
  book.tlsPin = package["tlsPin"].get<std::string>();
  book.role = package["role"].get<std::string>();
  if (isText(package, "memberId")) book.memberId = package["memberId"].get<std::string>();
  for (const Json& row : package.value("accounts", Json::array())) {
    if (!row.is_object() || !isText(row, "id")) continue;
    // A row without a cap yields null here, which equals neither word, so the row is skipped.
    const Json cap = row.value("cap", Json());
    if (cap == Json("read") || cap == Json("write")) book.accounts.push_back({cap.get<std::string>(), row["id"]});
  }
  for (Json group : package.value("permGroups", Json::array())) {
    if (!group.is_object()) continue;
    // Overwrites whatever book the group names, so that its rights land on the package's own book.
    // The loop takes each group by copy for this.
    group["bookId"] = book.bookId;
    PermissionGroup read = PermissionGroup::fromJson(group);
    if (!read.id.empty()) book.groups.push_back(std::move(read));
  }
  for (const auto& [id, key] : package["deks"].items()) {
    // A key that isn't text is left out here, whereas text that doesn't decode to a key makes
    // packageFits refuse the package.
    if (key.is_string()) book.deks[id] = key.get<std::string>();
  }
  return book;
}

// The joined device is no keeper of the book's keys until it is made one.
QCoro::Task<bool> saveJoin(CloudSyncClient& client, std::string bookId, std::map<std::string, std::string> deks) {
  Json state{{"joined", true}, {"awaitPull", true}, {"deks", deks}};
  co_await client.secrets().saveBook(std::move(bookId), std::move(state));
  co_return true;
}

}  // namespace

std::vector<std::string> ClaimedBook::groupIds() const {
  std::vector<std::string> ids;
  for (const PermissionGroup& group : groups) ids.push_back(group.id);
  return ids;
}

std::optional<ClaimedBook> claimedFromPackage(const SyncDevice& device, const std::string& packageBase64,
                                              const std::string& polledServer, const std::string& polledPin) {
  try {
    const std::optional<Bytes> wrap = base64ToBytes(packageBase64);
    if (!wrap) return std::nullopt;
    const std::optional<Bytes> plain = openSyncWrap(device.encSeed, *wrap);
    if (!plain) return std::nullopt;
    // With exceptions off, broken JSON gives a discarded value that is no object, so readPackage
    // refuses it.
    const Json package = Json::parse(plain->begin(), plain->end(), nullptr, false);
    std::optional<ClaimedBook> book = readPackage(package);
    if (!book) return std::nullopt;
    if (!packageFits(*book, polledServer, polledPin)) {
      qWarning().noquote() << "voma sync an invite package that names another server or an unusable book was dropped";
      return std::nullopt;
    }
    return book;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<std::vector<ClaimedBook>> pendingInvites(CloudSyncClient& client, std::string serverUrl, std::string pin) {
  std::vector<ClaimedBook> claimed;
  if (serverUrl.empty() || pin.empty()) co_return claimed;
  try {
    const SyncDevice device = co_await client.secrets().device();
    const SyncReply reply = co_await client.send(serverUrl, device, "GET", "/v1/invites/pending", pin);
    if (reply.status != 200) co_return claimed;
    const Json body = Json::parse(reply.text, nullptr, false);
    if (!body.is_object() || !body.value("packages", Json()).is_array()) co_return claimed;
    for (const Json& package : body["packages"]) {
      if (!package.is_string() || package.get<std::string>().empty()) continue;
      // A package that fails to open or fit is passed over and the others are still taken.
      if (std::optional<ClaimedBook> book = claimedFromPackage(device, package.get<std::string>(), serverUrl, pin)) {
        claimed.push_back(std::move(*book));
      }
    }
  } catch (const std::exception&) {
    // A throw part way also discards the books already opened, so no partial list is returned.
    claimed.clear();
  }
  co_return claimed;
}

std::vector<ClaimedBook> pickPendingInvites(const std::vector<ClaimedBook>& claimed) {
  std::vector<ClaimedBook> picked;
  for (const ClaimedBook& book : claimed) {
    if (book.bookId.empty()) continue;
    // For packages A1, B, A2, where both A name one book, the result is A2, B: the later content
    // takes the earlier position.
    const auto seen = std::find_if(picked.begin(), picked.end(),
                                   [&](const ClaimedBook& earlier) { return earlier.bookId == book.bookId; });
    if (seen != picked.end()) {
      *seen = book;
    } else {
      picked.push_back(book);
    }
  }
  return picked;
}

QCoro::Task<void> rememberJoin(CloudSyncClient& client, std::string bookId, std::map<std::string, std::string> deks) {
  std::string section = bookId;
  // The job is a plain lambda that hands copies to the coroutine saveJoin, so the task doesn't
  // depend on the lambda's captures. Only client is held by reference and must outlive the task.
  std::function<QCoro::Task<bool>()> job = [&client, bookId, deks = std::move(deks)] {
    return saveJoin(client, bookId, deks);
  };
  QCoro::Task<bool> turn = exclusiveBook<bool>(std::move(section), std::move(job));
  co_await std::move(turn);
}

}  // namespace voma
