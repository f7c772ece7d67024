/*
 * Sends one signed request to a sync server and returns its reply as text or bytes. send checks
 * the address and device id, signs the body with a fresh timestamp and nonce, puts those same
 * values into the headers and passes the request to a pinned client from borrowClient. replyOf
 * then converts the answer. Large bodies are signed and read through onWorker. With sharing on,
 * one client is kept between calls until the pin changes or a request fails with a
 * CloudSyncException.
 */
#include "domain/sync/cloud_sync_client.h"

#include <QDateTime>
#include <QStringDecoder>

#include <cctype>

#include "domain/sync/on_worker.h"


namespace voma {
namespace {

std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

QByteArray asBytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

std::string upperMethod(std::string method) {
  for (char& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return method;
}

std::string decodeUtf8(const QByteArray& body, bool strict) {
  // Stateless makes a sequence cut off at the end an error, where a stateful decoder would hold it
  // back for the next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(body);
  if (!strict) return text.toStdString();
  // hasError is meaningful here because storing the result in a QString has already run the
  // decoding.
  if (decoder.hasError()) throw std::runtime_error("the server's reply is not valid UTF-8");
  return body.toStdString();
}

SyncReply replyOf(const SyncRawReply& raw, bool binary) {
  SyncReply reply{raw.status, {}, {}, raw.bucket.toStdString()};
  if (!binary) {
    reply.text = decodeUtf8(raw.body, true);
  } else {
    reply.bytes.assign(raw.body.begin(), raw.body.end());
    // A binary request may be answered with an error in text, so that body is given as text too.
    // Decoding is lenient here: broken bytes become replacement characters and do not hide the
    // status behind an exception.
    if (raw.status != 200) reply.text = decodeUtf8(raw.body, false);
  }
  return reply;
}

// Bodies beyond this are signed, and replies read, on a worker.
constexpr std::size_t kLargeBody = 64 * 1024;

struct SignedBody {
  std::string signature;
  // None for a request without a body, which is signed as the empty string.
  std::optional<QByteArray> sent;  // the body as it goes out
};

SignedBody signBody(std::optional<Bytes> body, const Bytes& seed, const std::string& method, const std::string& nonce,
                    const std::string& path, const std::string& timestamp) {
  SignedBody done;
  const std::string text = body ? asText(*body) : std::string();
  done.signature = syncSign(text, seed, method, nonce, path, timestamp);
  // Taken from the very text that was signed, so the signature and the body sent cannot differ.
  if (body) done.sent = asBytes(text);
  return done;
}

}  // namespace

CloudSyncClient::CloudSyncClient(std::shared_ptr<SecretStore> store, SyncAppLock lock)
    : secrets_(std::move(store), std::move(lock)) {}

// A send may still be suspended at this point; its watch tells it afterwards that the members are
// gone.
CloudSyncClient::~CloudSyncClient() { lifetime_.end(); }

void CloudSyncClient::setShareClient(bool on) {
  shareClient_ = on;
  if (!on) dropShared();
}

std::shared_ptr<SyncPinnedClient> CloudSyncClient::borrowClient(const std::string& pin) {
  if (!shareClient_) return std::make_shared<SyncPinnedClient>(pin);
  // A client is bound to one pin, so a request with another pin replaces the kept one.
  if (!shared_ || shared_->pin() != pin) shared_ = std::make_shared<SyncPinnedClient>(pin);
  return shared_;
}

void CloudSyncClient::dropShared() { shared_.reset(); }

QCoro::Task<SyncReply> CloudSyncClient::send(std::string server, SyncDevice device, std::string method,
                                             std::string path, std::string pin, SyncSendOptions options) {
  if (!cloudEndpointAllowed(server)) throw CloudSyncException("missing_server");
  // The id goes into a header: only a wire id may, whatever the caller holds.
  if (!validSyncId(device.id)) throw CloudSyncException("invalid");
  const std::string timestamp = std::to_string(QDateTime::currentSecsSinceEpoch());
  const Bytes nonceBytes = BookCrypto::randomBytes(16);
  const std::string nonce = syncHex(asText(nonceBytes));
  // Done before signing, so the method signed is the one that goes out.
  method = upperMethod(std::move(method));
  // Taken before the first suspension, since this object may be destroyed while send waits. After
  // a co_await the watch is asked before any member is used.
  const LifeWatch alive = lifetime_.watch();
  SignedBody signedBody;
  if (options.body && options.body->size() > kLargeBody) {
    // A push's batch runs to a megabyte: copied and signed on a worker.
    QCoro::Task<SignedBody> signing = onWorker<SignedBody>(
        [body = std::move(*options.body), seed = device.signSeed, method, nonce, path, timestamp]() mutable {
          // The lambda owns copies of all it uses, so the worker touches neither this object nor
          // the coroutine's variables.
          SignedBody done = signBody(std::move(body), seed, method, nonce, path, timestamp);
          // This wipes the lambda's own copy of the seed; the one in device is wiped separately
          // after signing.
          wipeBytes(seed);
          return done;
        });
    signedBody = co_await std::move(signing);
    // borrowClient and the limits below read members, so this check has to come first.
    alive.check();
  } else {
    signedBody = signBody(std::move(options.body), device.signSeed, method, nonce, path, timestamp);
  }
  wipeBytes(device.signSeed);

  std::vector<std::pair<QByteArray, QByteArray>> headers{
      {"content-type", options.binary ? "application/octet-stream" : "application/json"},
      {"Authorization", asBytes("VomaDevice " + device.id)},
      {"X-Voma-Timestamp", asBytes(timestamp)},
      {"X-Voma-Nonce", asBytes(nonce)},
      {"X-Voma-Signature", asBytes(signedBody.signature)},
  };
  if (options.createToken) headers.emplace_back("X-Voma-Create-Token", asBytes(*options.createToken));

  // The signature covers the path alone, without the server part joined here.
  const QUrl url(QString::fromStdString(server + path), QUrl::StrictMode);
  // This pointer keeps the client alive through the exchange even if sharing is switched off
  // meanwhile. It also lets the handler below drop the shared client just when it is still the one
  // that failed, and not a newer one.
  const std::shared_ptr<SyncPinnedClient> client = borrowClient(pin);
  try {
    // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
    QByteArray verb = asBytes(method);
    const qint64 bodyLimit = options.binary ? replyLimits_.bytes : replyLimits_.text;
    const SyncRawReply raw = co_await client->exchange(std::move(verb), url, std::move(headers),
                                                       std::move(signedBody.sent), limits_, bodyLimit);
    if (raw.body.size() <= static_cast<qsizetype>(kLargeBody)) co_return replyOf(raw, options.binary);
    // A pull's page runs to a megabyte: checked and copied on a worker.
    QCoro::Task<SyncReply> reading = onWorker<SyncReply>([raw, binary = options.binary] { return replyOf(raw, binary); });
    // No member is used after this wait, so the watch need not be asked again.
    co_return co_await std::move(reading);
  } catch (const CloudSyncException&) {
    // The next request of the run opens a fresh connection.
    if (alive.alive() && shared_ == client) dropShared();
    throw;
  }
}

}  // namespace voma
