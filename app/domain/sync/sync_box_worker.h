#pragma once
// Sealed boxes and key wraps made and opened off the UI thread: every non-empty
// batch goes to one short-lived worker with copies of its inputs and comes back in
// input order; an empty batch answers at once without a worker. Failures are those
// of sync_box.h, rethrown to the awaiting caller.
#include <QElapsedTimer>
#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"
#include "domain/crypto/book_crypto.h"

namespace voma {

QCoro::Task<std::vector<Bytes>> sealSecretBoxes(std::vector<Bytes> keys, std::vector<Bytes> items);
QCoro::Task<std::vector<Bytes>> openSecretBoxes(std::vector<Bytes> keys, std::vector<Bytes> boxes);
QCoro::Task<std::vector<std::optional<Bytes>>> openSecretBoxesLoose(std::vector<Bytes> keys, std::vector<Bytes> boxes);
// The bytes wrapped to a device's X25519 public key, on a worker.
QCoro::Task<Bytes> sealTo(Bytes recipientPublicKey, Bytes plain);

// The text parsed as JSON on a worker, so that a large reply does not hold up the
// UI thread; text that is not JSON gives a discarded value.
QCoro::Task<Json> parseJsonOffThread(std::string text);
// The value's JSON text, written on a worker from a copy of it.
QCoro::Task<std::string> dumpJsonOffThread(Json value);
// The same without a copy, for a value too large to copy in a frame: the worker
// holds the value meanwhile and hands it back, also when writing fails.
QCoro::Task<std::string> dumpJsonKeeping(Json& value);

// A book's sync state big enough to be read or written on a worker (a digest per
// record of a large book); a small one is handled at once, without a thread hop.
bool largeSyncState(const Json& state);
inline constexpr std::size_t kLargeSyncStateText = 256 * 1024;

// Lets the event loop run once (input, a frame) before the caller goes on.
QCoro::Task<void> yieldToEventLoop();

// Lets the UI thread draw a frame when the caller's loop has run more than 7 ms
// since the stopwatch was last restarted; restarts it then. A stopwatch is a
// QElapsedTimer, or anything with elapsed() in milliseconds and restart().
template <class Stopwatch>
QCoro::Task<void> yieldSyncFrame(Stopwatch& stopwatch) {
  if (stopwatch.elapsed() <= 7) co_return;
  co_await yieldToEventLoop();
  stopwatch.restart();
}

}  // namespace voma
