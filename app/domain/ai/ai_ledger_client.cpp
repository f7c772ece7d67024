/*
 * Carries one prompt to the model service over HTTP and hands back the answer text. complete
 * checks key and endpoint before anything is sent, post runs the exchange under a stall timer and
 * a size cap, and answerOrThrow takes the answer out of the body or turns the reply into an error
 * line. Failures of the exchange pass through complete's handlers, which remove the key from the
 * message.
 */
#include "domain/ai/ai_ledger_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "domain/common/json.h"
#include "domain/common/reply_size_cap.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};

struct Exchange {
  int status = 0;
  std::string body;
};

QNetworkRequest networkRequest(const AiHttpRequest& wire, const AiClientOptions& options) {
  QNetworkRequest request(QUrl(QString::fromStdString(wire.url), QUrl::StrictMode));
  for (const auto& [name, value] : wire.headers) request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  // A redirect is not followed, so the request built with the key goes to the configured address
  // only; the 3xx reply then fails the 2xx test in answerOrThrow.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!options.extraCaCertificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(options.extraCaCertificates);
    request.setSslConfiguration(tls);
  }
  return request;
}

// Stateless decoding makes a sequence cut off at the end of the body count as an error instead of
// being held for a next call.
bool strictUtf8(const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder works lazily: converting its result to a QString is what runs it, so hasError
  // means nothing without this variable.
  const QString decoded = decoder.decode(body);
  return !decoder.hasError();
}

// One POST; a failure of the transport throws with the platform's own text.
QCoro::Task<Exchange> post(const AiHttpRequest& wire, const AiClientOptions& options) {
  const QUrl url(QString::fromStdString(wire.url), QUrl::StrictMode);
  if (!url.isValid()) throw AiClientException("Invalid endpoint address");
  // Deleted later: we resume inside the reply's own finished signal.
  std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
  QNetworkReply* reply = manager->post(networkRequest(wire, options), QByteArray::fromStdString(wire.body));
  bool stalled = false;
  QTimer stall;
  stall.setSingleShot(true);
  QObject::connect(&stall, &QTimer::timeout, reply, [&] {
    stalled = true;
    reply->abort();
  });
  // Each sign of life restarts the full limit, so a long reply may take any time as long as it
  // keeps moving.
  const auto progress = [&] { stall.start(options.stallLimit); };
  QObject::connect(reply, &QNetworkReply::uploadProgress, &stall, progress);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &stall, progress);
  QObject::connect(reply, &QNetworkReply::downloadProgress, &stall, progress);
  const ReplySizeCap cap(reply, options.replyLimit);
  // Starts the clock by hand, because a service that never answers may send no signal at all.
  progress();
  co_await reply;
  stall.stop();
  // Tested before the status: an aborted reply may already have its head, and its partial body
  // would otherwise be read as the answer.
  if (stalled) throw AiClientException("The service stopped answering");
  if (cap.exceeded()) throw AiClientException("The reply is too large");
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Without a status no HTTP reply came. Error statuses such as 401 do pass, so that answerOrThrow
  // can use their body.
  if (!status.isValid()) throw AiClientException(reply->errorString().toStdString());
  const QByteArray body = reply->readAll();
  if (!strictUtf8(body)) throw AiClientException("The reply is not valid UTF-8");
  co_return Exchange{status.toInt(), body.toStdString()};
}

// Parsing without exceptions leaves a discarded value for bad JSON, which is no object and so ends
// in the error line, as does a blank answer.
std::string answerOrThrow(const Exchange& exchange, AiRequestShape shape) {
  const Json decoded = Json::parse(exchange.body, nullptr, false);
  const bool ok = exchange.status >= 200 && exchange.status <= 299;
  if (ok && decoded.is_object()) {
    const auto answer = aiAnswerOf(shape, decoded);
    if (answer && !trimWhiteSpace(*answer).empty()) return *answer;
  }
  throw AiClientException(aiErrorLine(exchange.status, exchange.body));
}

}  // namespace

QCoro::Task<std::string> AiLedgerClient::complete(std::string key, AiOutbound outbound, AiVendorPrefs prefs,
                                                  AiVendor vendor) {
  const std::string trimmedKey(trimWhiteSpace(key));
  if (trimmedKey.empty()) throw AiClientException("missing key");
  if (const auto problem = aiEndpointProblem(prefs.endpoint)) {
    throw AiClientException(std::string(aiEndpointProblemText(*problem)));
  }
  const AiHttpRequest wire = aiRequestFor(trimmedKey, outbound, prefs, vendor);
  try {
    const Exchange exchange = co_await post(wire, options_);
    co_return answerOrThrow(exchange, wire.shape);
  } catch (const AiClientException& failure) {
    // Both spellings are removed, since the key as entered may differ from the trimmed one by its
    // surrounding blanks.
    throw AiClientException(aiScrubbed(failure.what(), {trimmedKey, key}));
  } catch (const std::exception& failure) {
    throw AiClientException(aiScrubbed(failure.what(), {trimmedKey, key}));
  }
}

}  // namespace voma
