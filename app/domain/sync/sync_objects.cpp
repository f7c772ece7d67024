#include "domain/sync/sync_objects.h"

#include <QDebug>

#include "domain/common/json.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_box_worker.h"

namespace voma {
namespace {

constexpr const char* kGet = "GET";
constexpr const char* kPut = "PUT";
constexpr const char* kPost = "POST";
constexpr const char* kDelete = "DELETE";

// Must hold before sendFor is called, because that dereferences both optionals without a test. An
// empty string counts as missing.
bool hasServer(const Book& book) {
  return book.serverUrl && !book.serverUrl->empty() && book.tlsPin && !book.tlsPin->empty();
}

// Stricter than hasServer: a book in local mode is refused even if it still carries an address and
// a pin. The object calls ask only for hasServer.
bool isCloud(const Book& book) { return book.mode != BookMode::local && hasServer(book); }

// The ids go in without any escaping, so callers run validSyncId on them first.
std::string objectPath(const Book& book, const std::string& objectId) {
  return "/v1/books/" + book.id + "/objects/" + objectId;
}

// Invalid ids are dropped silently, while order and duplicates stay. Callers apply their limits to
// the result: 40 ids of which 10 are invalid leave 30, which passes the wake-up limit of 32.
std::vector<std::string> validIds(const std::vector<std::string>& ids) {
  std::vector<std::string> kept;
  for (const std::string& id : ids) {
    if (validSyncId(id)) kept.push_back(id);
  }
  return kept;
}

Bytes jsonBody(const Json& body) {
  const std::string text = body.dump();
  return Bytes(text.begin(), text.end());
}

// The client and the book are held by reference across the awaits, so the caller has to keep both
// alive until this finishes. The public coroutines do so by taking the book by value into their
// own frame.
QCoro::Task<SyncReply> sendFor(CloudSyncClient& client, const Book& book, const char* method, std::string path,
                               SyncSendOptions options = {}) {
  SyncDevice device = co_await client.secrets().device();
  std::string server = *book.serverUrl;
  std::string pin = *book.tlsPin;
  std::string verb = method;
  co_return co_await client.send(std::move(server), std::move(device), std::move(verb), std::move(path), std::move(pin),
                                 std::move(options));
}

// Gives nothing when the book has no key for the bucket, when the stored text is not base64, or
// when it does not decode to exactly 32 bytes.
QCoro::Task<std::optional<Bytes>> bucketKey(CloudSyncClient& client, const std::string& bookId,
                                            const std::string& bucketId) {
  std::string book = bookId;
  const std::map<std::string, std::string> deks = co_await syncDeksOf(client, std::move(book));
  const auto it = deks.find(bucketId);
  if (it == deks.end()) co_return std::nullopt;
  std::optional<Bytes> key = base64ToBytes(it->second);
  if (!key || key->size() != 32) co_return std::nullopt;
  co_return key;
}

// Returns nothing on success and an error word otherwise. The caller has already checked the ids,
// the plain size and the server.
QCoro::Task<std::optional<std::string>> uploadSealed(CloudSyncClient& client, Book book, std::string bucketId,
                                                     std::string objectId, Bytes bytes) {
  std::optional<Bytes> key = co_await bucketKey(client, book.id, bucketId);
  // Without a usable key the upload ends here, before any request is made.
  if (!key) co_return std::string("read");
  // Arguments built apart from each co_await: GCC 12 mishandles temporaries inside it.
  std::vector<Bytes> keys{std::move(*key)};
  std::vector<Bytes> items{std::move(bytes)};
  std::vector<Bytes> boxes = co_await sealSecretBoxes(std::move(keys), std::move(items));
  // Checked again after sealing, since the box is what travels and it may be longer than the plain
  // bytes. The bound is 8388608 + 64 = 8388672 bytes.
  if (boxes.front().size() > kSyncObjectMaxSealed) co_return std::string("too_large");
  std::string path = objectPath(book, objectId) + "?bucket_id=" + bucketId;
  SyncSendOptions options{false, std::move(boxes.front()), std::nullopt};
  const SyncReply reply = co_await sendFor(client, book, kPut, std::move(path), std::move(options));
  // Only 201 is success; another 2xx status also goes to syncHttpError.
  if (reply.status == 201) co_return std::nullopt;
  co_return syncHttpError(reply);
}

// The caller does not say which bucket the object belongs to. The reply names it, and that name
// selects the key, so the download has to come before the key lookup.
QCoro::Task<std::optional<Bytes>> downloadOpened(CloudSyncClient& client, Book book, std::string objectId) {
  std::string path = objectPath(book, objectId);
  SyncSendOptions options{true, {}, {}};
  const SyncReply reply = co_await sendFor(client, book, kGet, std::move(path), std::move(options));
  // A 200 reply that names no bucket is dropped too, as no key could be chosen for it.
  if (reply.status != 200 || reply.bucket.empty()) co_return std::nullopt;
  const std::string bucket = reply.bucket;
  std::optional<Bytes> key = co_await bucketKey(client, book.id, bucket);
  if (!key) co_return std::nullopt;
  std::vector<Bytes> keys{std::move(*key)};
  std::vector<Bytes> boxes{reply.bytes};
  std::vector<Bytes> plains = co_await openSecretBoxes(std::move(keys), std::move(boxes));
  co_return std::move(plains.front());
}

// Rethrows the stored exception to sort it by type: a sync exception gives its short code, another
// standard one its message. Callers store only exceptions derived from std::exception, so no other
// kind arrives here.
std::optional<std::string> failureWord(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CloudSyncException& e) {
    return e.code;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// A JSON value in its text form: a text as it is, null as nothing, anything else as JSON.
std::string textOrEmpty(const Json& value) {
  if (value.is_null()) return {};
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

std::optional<std::vector<TodoHint>> todoHintsFromReply(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, which then fails the
  // object test below.
  const Json body = Json::parse(text, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  const auto docs = body.find("docs");
  std::vector<TodoHint> hints;
  // A missing "docs" means that no hints wait, so the result is an empty list and not nothing.
  if (docs == body.end()) return hints;
  if (!docs->is_array()) return std::nullopt;
  for (const Json& item : *docs) {
    if (!item.is_object()) continue;
    const auto id = item.find("doc_id");
    // Judged in text form: a numeric 42 is tested as "42", and a null as the empty text.
    if (id == item.end() || !validSyncId(textOrEmpty(*id))) continue;
    const auto kind = item.find("kind");
    hints.push_back({textOrEmpty(*id), kind == item.end() ? "" : textOrEmpty(*kind)});
  }
  return hints;
}

QCoro::Task<std::map<std::string, std::string>> syncDeksOf(CloudSyncClient& client, std::string bookId) {
  const Json state = co_await client.secrets().bookState(std::move(bookId));
  std::map<std::string, std::string> deks;
  const auto it = state.find("deks");
  if (it == state.end() || !it->is_object()) co_return deks;
  for (const auto& [bucket, key] : it->items()) {
    // An entry that is not a string is left out, so its bucket looks as if it had no key and an
    // upload to it ends with "read".
    if (key.is_string()) deks[bucket] = key.get<std::string>();
  }
  co_return deks;
}

// The checks run in a fixed order, so a call with several faults reports the first: ids, then
// size, then server. None of them touches the network.
QCoro::Task<std::optional<std::string>> putObject(CloudSyncClient& client, Book book, std::string bucketId,
                                                  std::string objectId, Bytes bytes) {
  if (!validSyncId(book.id) || !validSyncId(objectId) || !validSyncId(bucketId)) co_return std::string("invalid");
  // Empty input gets the same word as oversized input. Exactly 8388608 bytes still pass.
  if (bytes.empty() || bytes.size() > kSyncObjectMaxBytes) co_return std::string("too_large");
  if (!hasServer(book)) co_return std::string("missing_server");
  std::exception_ptr failure;
  try {
    co_return co_await uploadSealed(client, std::move(book), std::move(bucketId), std::move(objectId), std::move(bytes));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  const std::optional<std::string> word = failureWord(failure);
  qDebug().noquote() << "voma sync: an object upload failed:" << QString::fromStdString(word.value_or(""));
  co_return word;
}

// Bad ids, a missing server, a refused request and an unusable key all look the same to the
// caller; only a thrown failure leaves a debug line.
QCoro::Task<std::optional<Bytes>> getObject(CloudSyncClient& client, Book book, std::string objectId) {
  if (!validSyncId(book.id) || !validSyncId(objectId) || !hasServer(book)) co_return std::nullopt;
  try {
    co_return co_await downloadOpened(client, std::move(book), std::move(objectId));
  } catch (const std::exception&) {
    qDebug() << "voma sync: an object download failed";
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> deleteObject(CloudSyncClient& client, Book book, std::string objectId) {
  if (!validSyncId(book.id) || !validSyncId(objectId)) co_return std::string("invalid");
  if (!hasServer(book)) co_return std::string("missing_server");
  std::exception_ptr failure;
  try {
    std::string path = objectPath(book, objectId);
    const SyncReply reply = co_await sendFor(client, book, kDelete, std::move(path));
    // A 404 counts as done, so a deletion can be repeated: if the reply to the first attempt was
    // lost, the second one finds nothing and still succeeds.
    if (reply.status == 204 || reply.status == 404) co_return std::nullopt;
    co_return syncHttpError(reply);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  co_return failureWord(failure);
}

// The reply's status is not looked at, so a refusal by the server goes unnoticed here; only
// exceptions reach the caller.
QCoro::Task<void> wakeup(CloudSyncClient& client, Book book, std::vector<std::string> deviceIds, std::string docId,
                         std::string kind) {
  if (!isCloud(book) || !validSyncId(book.id) || !validSyncId(docId)) co_return;
  const std::vector<std::string> devices = validIds(deviceIds);
  // Over the limit nothing is sent at all, rather than a shortened list. An empty list is still
  // sent.
  if (devices.size() > kSyncWakeupMaxDevices) co_return;
  Json body = Json::object();
  body["doc_id"] = docId;
  body["devices"] = devices;
  if (!kind.empty()) body["kind"] = kind;
  body["todo"] = true;
  std::string path = "/v1/books/" + book.id + "/wakeup";
  SyncSendOptions options{false, jsonBody(body), {}};
  co_await sendFor(client, book, kPost, std::move(path), std::move(options));
}

QCoro::Task<std::optional<std::vector<TodoHint>>> todo(CloudSyncClient& client, Book book) {
  if (!isCloud(book) || !validSyncId(book.id)) co_return std::nullopt;
  // The path needs this device's id, so the secrets are read here and once more inside sendFor.
  const SyncDevice device = co_await client.secrets().device();
  std::string path = "/v1/books/" + book.id + "/devices/" + device.id + "/todo";
  const SyncReply reply = co_await sendFor(client, book, kGet, std::move(path));
  // Nothing, unlike an empty list, tells the caller that the hints are unknown.
  if (reply.status != 200) co_return std::nullopt;
  co_return todoHintsFromReply(reply.text);
}

// An empty list, or one with no valid id, still goes out as "keep": [], so callers should pass ids
// only when they mean them as the full set to keep.
QCoro::Task<void> keepTodo(CloudSyncClient& client, Book book, std::vector<std::string> ids) {
  if (!isCloud(book) || !validSyncId(book.id)) co_return;
  const std::vector<std::string> kept = validIds(ids);
  // Counted after the invalid ids are dropped. A longer list is not cut, because a cut one would
  // name fewer hints to keep than the caller asked for.
  if (kept.size() > kSyncKeepTodoMaxIds) co_return;
  const SyncDevice device = co_await client.secrets().device();
  Json body = Json::object();
  body["keep"] = kept;
  std::string path = "/v1/books/" + book.id + "/devices/" + device.id + "/todo";
  SyncSendOptions options{false, jsonBody(body), {}};
  co_await sendFor(client, book, kPut, std::move(path), std::move(options));
}

}  // namespace voma
