#pragma once
// The one request to the exchange-rate service (ExchangeRate-API v6, "latest/USD"
// with the user's own key) and the secure-store entry that keeps that key.
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "domain/money/fx.h"

namespace voma {

class SecretStore;

inline constexpr const char* kFxApiKeyEntry = "voma.fx.apiKey";

// The rates of some 160 currencies are a few KiB of JSON; a reply body past this
// is refused while it is read, before it can fill the memory.
inline constexpr qint64 kFxReplyMaxBytes = qint64{256} << 10;

struct FxClientOptions {
  QUrl endpoint{QStringLiteral("https://v6.exchangerate-api.com")};
  // From sending the request to the reply's headers, then from there to the whole body.
  std::chrono::milliseconds responseLimit{20'000};
  std::chrono::milliseconds bodyLimit{20'000};
  // Trusted besides the platform's own authorities; loopback tests add their certificate.
  QList<QSslCertificate> extraCaCertificates;
};

// Never throws: every failure is an FxFailure. A key that is empty or not of the
// form [A-Za-z0-9_-]{1,128} gives "invalid-key" without any request; no failure
// text carries the key or the request URL.
QCoro::Task<FxFetchOutcome> fetchLatestUsd(QString apiKey, FxClientOptions options = {});

// The stored key, trimmed; a blank or unreadable entry counts as none.
QCoro::Task<std::optional<QString>> readFxApiKey(SecretStore& store);
QCoro::Task<void> writeFxApiKey(SecretStore& store, QString key);

}  // namespace voma
