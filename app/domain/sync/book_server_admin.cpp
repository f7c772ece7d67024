/*
 * Manages a book's registration on its server and reads its device list. The public calls check
 * the server details and ids before anything is sent, then go through a shared helper that loads
 * this device's identity and makes the book request; reserving is the exception and posts
 * directly, as the book may not exist yet. Replies are parsed without throwing, so a malformed
 * body ends as an unreadable list. Calls that change the server turn standard exceptions into a
 * word for the caller, while the list readers turn them into an empty result.
 */
#include "domain/sync/book_server_admin.h"

#include <QDateTime>

#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_book_requests.h"
#include "domain/sync/sync_key_notes.h"

namespace voma {
namespace {

// Both the address and the pin must be present and not empty. The callers test this first because
// placeOf turns a missing value into an empty string without complaint.
bool hasServer(const Book& book) {
  return book.serverUrl && !book.serverUrl->empty() && book.tlsPin && !book.tlsPin->empty();
}

SyncBookPlace placeOf(const Book& book) { return {book.id, book.serverUrl.value_or(""), book.tlsPin.value_or("")}; }

// The book is held by reference and read after the first suspension, so it must outlive the task.
// The helpers here await it at once, on a book kept in their own or their caller's frame.
QCoro::Task<SyncReply> sendFor(CloudSyncClient& client, const Book& book, std::string method, std::string tail,
                               std::optional<Json> body = std::nullopt) {
  SyncDevice device = co_await client.secrets().device();
  SyncBookPlace place = placeOf(book);
  co_return co_await sendBookRequest(client, std::move(place), std::move(device), std::move(method), std::move(tail),
                                     std::move(body));
}

// Hands back the raw text because ownerAdminIds reads the same reply in several ways. Any status
// but 200 gives nothing.
QCoro::Task<std::optional<std::string>> deviceListText(CloudSyncClient& client, const Book& book) {
  std::string tail = "/devices";
  const SyncReply reply = co_await sendFor(client, book, kSyncGet, std::move(tail));
  if (reply.status != 200) co_return std::nullopt;
  co_return reply.text;
}

// Gives a null value when there is no device array, so callers can tell that from an empty list by
// testing is_array.
Json devicesOf(const Json& body) {
  if (!body.is_object()) return Json();
  const Json devices = body.value("devices", Json());
  return devices.is_array() ? devices : Json();
}

// Milliseconds since 1970: "1970-01-01T00:00:01.500Z" gives 1500. Anything that is no valid date
// gives 0.
std::int64_t dateMillis(const Json& value) {
  if (!value.is_string()) return 0;
  const QDateTime time = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
  return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// A request whose 404 means the thing is already gone.
QCoro::Task<SyncWord> settled(CloudSyncClient& client, Book book, std::string method, std::string tail,
                              std::optional<Json> body, int done) {
  std::exception_ptr failure;
  try {
    const SyncReply reply = co_await sendFor(client, book, std::move(method), std::move(tail), std::move(body));
    // The expected status differs by call, 200 for a device and 204 for leaving or deleting.
    // Accepting 404 as well lets a call be repeated after its first reply was lost.
    if (reply.status == done || reply.status == 404) co_return std::nullopt;
    co_return syncHttpError(reply);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

// A 409 is not yet a failure, since an earlier attempt by this device may have made the book. The
// server's device map settles it, not counting ids that contain '|': d1 and "d1|x" seen from d1
// mean success, while d1 and d2 mean "exists".
QCoro::Task<SyncWord> reserveNow(CloudSyncClient& client, std::string bookId, std::string createToken,
                                 std::string pin, std::string server) {
  SyncDevice device = co_await client.secrets().device();
  const Json body{{"book_id", bookId}, {"protocol", kSyncProtocol}, {"kind", "human"},
                  {"sign_pubkey", device.signPub}, {"enc_pubkey", device.encPub}};
  // Kept in a variable because both ends of the byte range below must come from the same string.
  const std::string text = body.dump();
  SyncSendOptions options{false, Bytes(text.begin(), text.end()), createToken};
  std::string method = kSyncPost;
  std::string path = "/v1/books";
  const SyncReply reply = co_await client.send(server, device, std::move(method), std::move(path), pin, std::move(options));
  if (reply.status == 201) co_return std::nullopt;
  if (reply.status != 409) co_return syncHttpError(reply);
  ServerBookKeys keys;
  SyncBookPlace place{bookId, server, pin};
  const std::map<std::string, std::string> devices = co_await keys.bookDevices(client, std::move(place), device);
  std::vector<std::string> plain;
  for (const auto& [id, key] : devices) {
    if (id.find('|') == std::string::npos) plain.push_back(id);
  }
  // Exactly one id must remain and it must be this device's; an empty list also ends in "exists".
  if (plain.size() == 1 && plain.front() == device.id) co_return std::nullopt;
  co_return std::string("exists");
}

}  // namespace

QCoro::Task<SyncWord> reserveBookSlot(CloudSyncClient& client, std::string bookId, std::string createToken,
                                      std::string pin, std::string server) {
  // These checks come before the request, so a missing token or a bad id never reaches the server.
  if (server.empty() || pin.empty() || createToken.empty()) co_return std::string("missing_server");
  if (!validSyncId(bookId)) co_return std::string("invalid_book");
  std::exception_ptr failure;
  try {
    co_return co_await reserveNow(client, std::move(bookId), std::move(createToken), std::move(pin), std::move(server));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

QCoro::Task<std::optional<std::vector<std::string>>> bookDeviceIds(CloudSyncClient& client, Book book) {
  if (!hasServer(book) || !validSyncId(book.id)) co_return std::nullopt;
  try {
    const std::optional<std::string> text = co_await deviceListText(client, book);
    if (!text) co_return std::nullopt;
    // Parsing with exceptions off yields a discarded value for bad text, which is neither array
    // nor object and so falls out at the is_array test.
    const Json body = Json::parse(*text, nullptr, false);
    // Accepts a bare array as well as an object with a "devices" array, unlike the other readers
    // here, which need the object.
    const Json list = body.is_array() ? body : devicesOf(body);
    if (!list.is_array()) co_return std::nullopt;
    std::vector<std::string> ids;
    for (const Json& row : list) {
      // A row without a text id is passed over, so [{"device_id":"d1"},{}] gives just d1.
      if (row.is_object() && row.value("device_id", Json()).is_string()) ids.push_back(row["device_id"]);
    }
    co_return ids;
  } catch (const std::exception&) {
  }
  co_return std::nullopt;
}

QCoro::Task<std::vector<DeviceCard>> adminPeers(CloudSyncClient& client, Book book, KnownDeviceKeys known) {
  std::vector<DeviceCard> peers;
  if (!hasServer(book)) co_return peers;
  try {
    const SyncDevice me = co_await client.secrets().device();
    const std::optional<std::string> text = co_await deviceListText(client, book);
    const Json list = text ? devicesOf(Json::parse(*text, nullptr, false)) : Json();
    if (!list.is_array()) co_return peers;
    for (const Json& row : list) {
      if (!row.is_object()) continue;
      DeviceCard card{syncTextOf(row.value("device_id", Json())), syncTextOf(row.value("kind", Json())),
                      syncTextOf(row.value("sign_pubkey", Json())), syncTextOf(row.value("enc_pubkey", Json()))};
      const bool usable = !card.deviceId.empty() && card.deviceId != me.id &&
                          syncTextOf(row.value("book_cap", Json())) == "admin" && !card.signPublicKey.empty() &&
                          !card.encPublicKey.empty() && (card.kind == "human" || card.kind == "plugin");
      // The pair of device id and encryption key must be known. If d2 is known with key A but
      // listed with key B, it is left out.
      if (usable && known.count({card.deviceId, card.encPublicKey})) peers.push_back(std::move(card));
    }
  } catch (const std::exception&) {
    // Drops what was gathered before the failure, so a caller never takes part of the list for all
    // of it.
    peers.clear();
  }
  co_return peers;
}

// One request serves three results: the full id set, the invitation states and the returned
// administrator ids. The callbacks run inside the try block, so a standard exception from one of
// them also makes the result nothing.
QCoro::Task<std::optional<std::vector<std::string>>> ownerAdminIds(
    CloudSyncClient& client, Book book, std::function<void(std::set<std::string>)> onDeviceIds,
    std::function<void(std::map<std::string, InviteState>)> onInviteStates) {
  if (!hasServer(book) || !validSyncId(book.id)) co_return std::nullopt;
  try {
    const SyncDevice me = co_await client.secrets().device();
    const std::optional<std::string> text = co_await deviceListText(client, book);
    if (!text) co_return std::nullopt;
    const Json list = devicesOf(Json::parse(*text, nullptr, false));
    if (list.is_array()) {
      std::set<std::string> ids;
      bool allNamed = true;
      for (const Json& row : list) {
        const bool named = row.is_object() && row.value("device_id", Json()).is_string();
        allNamed = allNamed && named;
        if (named) ids.insert(row["device_id"].get<std::string>());
      }
      // The set is handed on only when every row had a text id; otherwise a device that is still
      // listed could look absent.
      if (allNamed && onDeviceIds) onDeviceIds(ids);
      if (onInviteStates) onInviteStates(inviteStatesFromBody(*text).value_or(std::map<std::string, InviteState>{}));
    }
    co_return ownerAdminIdsFromBody(*text, me.id);
  } catch (const std::exception&) {
  }
  co_return std::nullopt;
}

std::optional<std::vector<std::string>> ownerAdminIdsFromBody(std::string_view body, const std::string& me) {
  const Json list = devicesOf(Json::parse(body, nullptr, false));
  if (!list.is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const Json& row : list) {
    if (!row.is_object() || syncTextOf(row.value("book_cap", Json())) != "admin") continue;
    const Json id = row.value("device_id", Json());
    // An administrator row without a text id voids the whole answer, since a shortened list would
    // pass for a full one. Rows with another book_cap are skipped before this test. Administrators
    // d1 and d3, read by d1, give d3.
    if (!id.is_string()) return std::nullopt;
    if (!id.get<std::string>().empty() && id.get<std::string>() != me) ids.push_back(id);
  }
  return ids;
}

std::optional<std::map<std::string, InviteState>> inviteStatesFromBody(std::string_view body) {
  const Json list = devicesOf(Json::parse(body, nullptr, false));
  if (!list.is_array()) return std::nullopt;
  std::map<std::string, InviteState> invites;
  for (const Json& row : list) {
    if (!row.is_object() || !row.value("invite_status", Json()).is_string()) continue;
    // Rows are keyed by device id, so if an id appears twice the later row wins.
    invites[syncTextOf(row.value("device_id", Json()))] =
        InviteState{dateMillis(row.value("invite_expires_at", Json())), row["invite_status"]};
  }
  return invites;
}

QCoro::Task<SyncWord> removeBookDevice(CloudSyncClient& client, Book book, std::string deviceId) {
  if (!hasServer(book)) co_return std::string("missing_server");
  // The device id becomes part of the request path, so its form is checked before the path is
  // built.
  if (!validSyncId(book.id) || !validSyncId(deviceId)) co_return std::string("invalid");
  std::string tail = "/devices/" + deviceId;
  co_return co_await settled(client, std::move(book), kSyncDelete, std::move(tail), std::nullopt, 200);
}

QCoro::Task<SyncWord> leaveBook(CloudSyncClient& client, Book book, std::string successor) {
  if (!hasServer(book)) co_return std::string("missing_server");
  // An empty successor is allowed and is sent as an empty string; one that is given must be a
  // valid id.
  if (!validSyncId(book.id) || (!successor.empty() && !validSyncId(successor))) co_return std::string("invalid");
  std::string tail = "/leave";
  Json body{{"successor", successor}};
  co_return co_await settled(client, std::move(book), kSyncPost, std::move(tail), std::move(body), 204);
}

QCoro::Task<SyncWord> deleteRemoteBook(CloudSyncClient& client, Book book) {
  if (!hasServer(book)) co_return std::string("missing_server");
  if (!validSyncId(book.id)) co_return std::string("invalid_book");
  // Copied now because the book is moved into the request, and the id is needed afterwards.
  const std::string bookId = book.id;
  SyncWord word = co_await settled(client, std::move(book), kSyncDelete, std::string(), std::nullopt, 204);
  // Local state is kept until the server confirms. If forgetting it then fails, the caller gets a
  // word although the server's book is gone; calling again meets a 404, counts that as done and
  // retries the forgetting.
  if (word) co_return word;
  std::exception_ptr failure;
  try {
    co_await client.secrets().forgetBook(bookId);
    co_return std::nullopt;
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return syncFailureWord(failure);
}

// There is no catch here, so a failure of the store reaches the caller as an exception. A missing
// or empty owner gives nothing.
QCoro::Task<std::optional<std::string>> recordedOwner(CloudSyncClient& client, std::string bookId) {
  const Json state = co_await client.secrets().bookState(std::move(bookId));
  const Json owner = state.value("owner", Json());
  if (owner.is_string() && !owner.get<std::string>().empty()) co_return owner.get<std::string>();
  co_return std::nullopt;
}

}  // namespace voma
