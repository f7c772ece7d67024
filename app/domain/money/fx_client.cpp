/*
 * Fetches the latest dollar rates over HTTPS-capable Qt networking and keeps the service key in
 * the secret store. fetchLatestUsd checks the key, sends one request under a time limit and a size
 * cap, and hands the finished reply to outcomeOf. That sorts out transport failures first and
 * leaves the body to fxOutcomeFromReply. These failures come back as an FxFailure value, not as an
 * exception.
 */
#include "domain/money/fx_client.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "domain/common/reply_size_cap.h"
#include "domain/crypto/secret_store.h"

namespace voma {

namespace {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

FxFailure failure(std::string reason, std::string message = {}) {
  return FxFailure{std::move(reason), std::nullopt, std::move(message)};
}

// The key becomes a segment of the URL path, so characters such as "/", "?" and "%" are refused.
// An empty key fails too, which withoutSecrets relies on.
bool isKeyAllowed(const QString& key) {
  static const QRegularExpression kKeyForm(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  return kKeyForm.match(key).hasMatch();
}

// Errors of the connection itself, which count as the service being out of reach.
bool isSocketError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return true;
    default:
      return false;
  }
}

// A failure text with the request URL and the key taken out.
std::string withoutSecrets(QString text, const QUrl& url, const QString& key) {
  // The URL forms go first because they contain the key; masking the key earlier would keep them
  // from matching.
  for (const QString& form : {url.toString(), QString::fromUtf8(url.toEncoded()), url.toDisplayString()}) {
    text.replace(form, QStringLiteral("the rate service"));
  }
  text.replace(key, QStringLiteral("***"));
  return text.toStdString();
}

bool isStrictUtf8(const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() converts lazily, so the assignment to a QString is what runs it; hasError() means
  // nothing before that.
  const QString decoded = decoder.decode(body);
  return !decoder.hasError();
}

FxFetchOutcome outcomeOf(QNetworkReply& reply, bool timedOut, bool tooLarge, const QUrl& url, const QString& key) {
  const QNetworkReply::NetworkError error = reply.error();
  // Tested first because abort() on a timeout reports a cancelled operation, which isSocketError
  // does not list.
  if (timedOut || isSocketError(error)) return failure("timeout");
  if (tooLarge) return failure("failed", "the reply is too large");
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means no HTTP answer came. An HTTP error such as 403 also sets error(), but goes on
  // so that the service's own error text can be read from the body.
  if (status == 0 && error != QNetworkReply::NoError) {
    return failure("failed", withoutSecrets(reply.errorString(), url, key));
  }
  const QByteArray body = reply.readAll();
  if (!isStrictUtf8(body)) return failure("failed", "the reply is not valid UTF-8");
  return fxOutcomeFromReply(status, std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

QNetworkRequest requestFor(const QUrl& url, const FxClientOptions& options) {
  QNetworkRequest request(url);
  if (!options.extraCaCertificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, which stay in force.
    tls.addCaCertificates(options.extraCaCertificates);
    request.setSslConfiguration(tls);
  }
  return request;
}

void logFailure(const FxFetchOutcome& outcome) {
  if (const auto* failed = std::get_if<FxFailure>(&outcome)) {
    qDebug().noquote() << "voma fx fetch failed:" << QString::fromStdString(failed->reason);
  }
}

}  // namespace

QCoro::Task<FxFetchOutcome> fetchLatestUsd(QString apiKey, FxClientOptions options) {
  const QString key = apiKey.trimmed();
  if (!isKeyAllowed(key)) co_return failure("invalid-key");

  QUrl url = options.endpoint;
  url.setPath(QStringLiteral("/v6/") + key + QStringLiteral("/latest/USD"));

  // A client of its own per call, shut down on every path; deleted later because
  // we resume inside the reply's own finished signal.
  std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
  // The manager is the reply's parent, so the reply is deleted along with the client.
  QNetworkReply* reply = client->get(requestFor(url, options));

  bool timedOut = false;
  bool headersSeen = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, reply, [&] {
    timedOut = true;
    reply->abort();
  });
  // The timer first limits the wait for headers, then restarts for the body: with limits of 10 and
  // 20 seconds, headers at second 4 move the deadline to second 24. The signal can come more than
  // once, and headersSeen keeps later ones from extending it. With limit as context, the
  // connection ends before the captured locals do.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &limit, [&] {
    if (headersSeen) return;
    headersSeen = true;
    limit.start(options.bodyLimit);
  });
  limit.start(options.responseLimit);
  const ReplySizeCap cap(reply, kFxReplyMaxBytes);

  // abort() also emits finished, so a timed-out request resumes here as well.
  co_await reply;
  limit.stop();
  FxFetchOutcome outcome = outcomeOf(*reply, timedOut, cap.exceeded(), url, key);
  // Must follow outcomeOf, which still reads the error and the body.
  reply->abort();
  logFailure(outcome);
  co_return outcome;
}

// No entry, a blank key and a SecretStoreError all give none, so the caller cannot tell them
// apart. The store is held by reference and must outlive the task.
QCoro::Task<std::optional<QString>> readFxApiKey(SecretStore& store) {
  std::optional<std::string> stored;
  try {
    stored = co_await store.read(kFxApiKeyEntry);
  } catch (const SecretStoreError&) {
    qDebug() << "voma fx key could not be read";
    co_return std::nullopt;
  }
  if (!stored) co_return std::nullopt;
  const QString key = QString::fromStdString(*stored).trimmed();
  if (key.isEmpty()) co_return std::nullopt;
  co_return key;
}

// Unlike in readFxApiKey, a store error reaches the awaiting caller. The key's form is not checked
// until fetchLatestUsd.
QCoro::Task<void> writeFxApiKey(SecretStore& store, QString key) {
  co_await store.write(kFxApiKeyEntry, key.trimmed().toStdString());
}

}  // namespace voma
