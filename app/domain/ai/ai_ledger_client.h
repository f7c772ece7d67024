#pragma once
// Sends one prompt, with at most one file, to the language-model service the user
// set up and returns the text of the model's answer. No retries, no history: the
// callers make a client per request.
#include <QList>
#include <QSslCertificate>
#include <chrono>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "domain/ai/ai_request.h"
#include "domain/ai/ai_settings.h"

namespace voma {

// The one failure of the client; its message is shown to the user as it is and
// never holds the API key.
struct AiClientException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A model's answer is a few KiB of JSON; a reply body past this is refused while
// it is read, before it can fill the memory.
inline constexpr qint64 kAiReplyMaxBytes = qint64{4} << 20;

struct AiClientOptions {
  // No progress for this long (no reply head, no byte of the body, nothing sent)
  // ends the request as a transport failure: a stalled reply never hangs the session.
  std::chrono::milliseconds stallLimit{60'000};
  // The largest reply body taken; a longer one fails while it is read.
  qint64 replyLimit = kAiReplyMaxBytes;
  // Trusted besides the platform's own authorities; loopback tests add their certificate.
  QList<QSslCertificate> extraCaCertificates;
};

class AiLedgerClient {
 public:
  explicit AiLedgerClient(AiClientOptions options = {}) : options_(std::move(options)) {}

  // The model's answer, never blank; fails only with AiClientException.
  QCoro::Task<std::string> complete(std::string key, AiOutbound outbound, AiVendorPrefs prefs, AiVendor vendor);

 private:
  AiClientOptions options_;
};

}  // namespace voma
