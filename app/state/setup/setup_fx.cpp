// The exchange-rate table of each book: manual rates, the switch between fetched
// and stored rates, and the fetch from the rate service with the device-wide
// status, retry and failure kept in the preferences.
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <regex>

#include "domain/common/clock.h"
#include "domain/money/currencies.h"
#include "domain/money/fx_client.h"
#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "state/owned_task.h"
#include "state/preferences.h"
#include "state/setup/book_setup.h"

namespace voma {

namespace {

// Keeps a rate table for each book, with manual rates beside fetched ones, and fills it from the
// rate service. Table changes go through setBookFx_, which also reports the changed configuration.
// refreshFx shares a running fetch between callers and leaves the work to refreshFxBook_, which
// checks after each wait that the same book is still open, managed and on the same provider stamp.
// Methods that suspend check lifetime_ before they touch members again.
constexpr std::int64_t kRetryWaitSeconds = 86400;
const QString kStatusKey = QStringLiteral("fx_provider_status");
const QString kUpdatedKey = QStringLiteral("fx_provider_updated");
const QString kErrorKey = QStringLiteral("fx_provider_error");
const QString kRetryKey = QStringLiteral("fx_provider_retry");

std::int64_t nowMillis() { return Clock::toMillis(Clock::now()); }
std::int64_t nowSeconds() { return std::chrono::floor<std::chrono::seconds>(Clock::now()).time_since_epoch().count(); }

// The next stamp of a value synced by "last change wins": never behind the old one.
std::int64_t nextStamp(std::int64_t previous) { return std::max(nowMillis(), previous + 1); }

// A failure text as kept and shown: no key and no address of the service in it.
std::string scrubbed(std::string text, const std::string& key) {
  // The match ends at white space or a quote, so the rest of the message survives.
  static const std::regex kAddress(R"(https?://[^\s"']*)", std::regex::icase);
  text = std::regex_replace(text, kAddress, "the rate service");
  // An empty key would match at every position, and the loop below would never end.
  if (!key.empty()) {
    // The search goes on behind the three asterisks just inserted, so the replacement is not
    // itself searched again.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
      text.replace(at, key.size(), "***");
    }
  }
  return text;
}

}  // namespace

BookFx BookSetup::fxOf_(const std::string& bookId) const { return core_.rows().fxOf(bookId); }

void BookSetup::setBookFx_(const std::string& bookId, const BookFx& fx) {
  std::map<std::string, BookFx>& tables = core_.rows().fx;
  std::map<std::string, BookFx> next = tables;
  next[bookId] = fx;
  tables = std::move(next);
  // Comes after the new table is in place, so whoever reacts to the change reads the new rates.
  core_.configChanged(bookId, {"acl"}, {});
}

// ---- manual rates ----------------------------------------------------------

void BookSetup::setManualFx(const std::string& code, double rate) {
  const std::string bookId = openBookId_();
  // NaN would pass the test for zero or less, so isfinite has to catch it.
  if (!rights_.managesBook(bookId) || !std::isfinite(rate) || rate <= 0) return;
  const BookFx fx = fxOf_(bookId);
  // Rates are kept per USD, so the entered rate is converted with the help of the book's base
  // currency. Without a result nothing changes.
  const std::optional<double> perUsd = manualPerUsdFor(fx, code, core_.baseCurrencyOf(bookId), rate);
  if (!perUsd) return;
  const std::string upper = upperAscii(code);
  // Entering the held rate again makes no new stamp and no record.
  if (const auto held = fx.manualPerUsd.find(upper); held != fx.manualPerUsd.end() && held->second == *perUsd) return;
  BookFxChanges changes;
  changes.manualPerUsd = fx.manualPerUsd;
  (*changes.manualPerUsd)[upper] = *perUsd;
  // Each currency has its own stamp. If the old one is 5000 and the clock says 4000, the new one
  // is 5001, so the change still counts as later.
  changes.manualAt = fx.manualAt;
  (*changes.manualAt)[upper] = nextStamp(fx.manualAt.contains(upper) ? fx.manualAt.at(upper) : 0);
  // The record goes in first so that the configuration written next carries it.
  core_.keepRecord(bookId, "edit", "book", {.text = "fx:" + upper});
  setBookFx_(bookId, fx.copyWith(changes));
}

void BookSetup::clearManualFx(const std::string& code) {
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) return;
  const std::string upper = upperAscii(code);
  const BookFx fx = fxOf_(bookId);
  if (!fx.manualPerUsd.contains(upper)) return;
  BookFxChanges changes;
  changes.manualPerUsd = fx.manualPerUsd;
  changes.manualPerUsd->erase(upper);
  // The stamp is raised although the rate is gone. It marks the removal as the latest change,
  // ahead of the rate it removed.
  changes.manualAt = fx.manualAt;
  (*changes.manualAt)[upper] = nextStamp(fx.manualAt.contains(upper) ? fx.manualAt.at(upper) : 0);
  core_.keepRecord(bookId, "edit", "book", {.text = "fx:" + upper + ":off"});
  setBookFx_(bookId, fx.copyWith(changes));
}

// ---- provider or stored rates ----------------------------------------------

QCoro::Task<bool> BookSetup::useFxProvider() {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) co_return false;
  // Remembers whether this call turned the provider on, since only then may a failure turn it off
  // again.
  bool switched = false;
  if (const BookFx fx = fxOf_(bookId); !fx.useProvider) {
    BookFxChanges changes;
    changes.useProvider = true;
    changes.providerAt = nextStamp(fx.providerAt);
    // The switch has to come before the fetch: refreshFx notes providerAt, and the fetch drops its
    // result if that stamp moves meanwhile.
    setBookFx_(bookId, fx.copyWith(changes));
    switched = true;
  }
  const std::int64_t noted = fxOf_(bookId).providerAt;
  const bool fetched = co_await refreshFx();
  alive.check();
  // Goes back only if this call made the switch, the same book is open and nobody has switched
  // since. useFxSnapshot acts on the open book, so without the book test it could change another
  // one.
  if (!fetched && switched && openBookId_() == bookId && fxOf_(bookId).providerAt == noted) useFxSnapshot();
  co_return fetched;
}

void BookSetup::useFxSnapshot() {
  const std::string bookId = openBookId_();
  const BookFx fx = fxOf_(bookId);
  // A table already on stored rates keeps its stamp.
  if (!rights_.managesBook(bookId) || !fx.useProvider) return;
  BookFxChanges changes;
  changes.useProvider = false;
  changes.providerAt = nextStamp(fx.providerAt);
  setBookFx_(bookId, fx.copyWith(changes));
}

// ---- fetching --------------------------------------------------------------

QCoro::Task<bool> BookSetup::refreshFx() {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) co_return false;
  const std::int64_t providerAt = fxOf_(bookId).providerAt;
  // A running fetch is joined only under the same stamp. One begun before a switch will discard
  // its result, so a new fetch is needed.
  if (const auto running = fxInFlight_.find(bookId);
      running != fxInFlight_.end() && running->second.providerAt == providerAt) {
    // Copied because the map entry may be erased or replaced during the wait.
    const FxInFlight shared = running->second;
    co_await shared.done;
    alive.check();
    co_return *shared.result;
  }
  FxInFlight fetch;
  fetch.providerAt = providerAt;
  // Tells this fetch from a later one for the same book. If fetch 2 has replaced fetch 1 in the
  // map, fetch 1 finds serial 2 there and leaves the entry alone.
  fetch.serial = ++fxFetchSerial_;
  // Shared between the task and all callers that join it. It stays false unless the task finishes
  // with success.
  fetch.result = std::make_shared<bool>(false);
  fetch.done = startOwned(lifetime_.watch(), [this, bookId, result = fetch.result]() -> QCoro::Task<> {
    *result = co_await refreshFxBook_(bookId);
  });
  fxInFlight_[bookId] = fetch;
  // Waits for the end without raising the error yet, so that the entry is removed after a failure
  // too and later callers can start afresh.
  co_await fetch.done.settled();
  alive.check();
  if (const auto mine = fxInFlight_.find(bookId); mine != fxInFlight_.end() && mine->second.serial == fetch.serial) {
    fxInFlight_.erase(mine);
  }
  co_await fetch.done;  // passes the fetch's error on
  alive.check();
  co_return *fetch.result;
}

// Comparing the stamp instead of the flag also catches a provider switched off and on again during
// a wait.
bool BookSetup::fxBookStillCurrent_(const std::string& bookId, std::int64_t providerAt) const {
  return openBookId_() == bookId && core_.bookContentsReady(bookId) && rights_.managesBook(bookId) &&
         fxOf_(bookId).providerAt == providerAt;
}

// Returns true when the service gave usable rates, even if they turn out older than the book's and
// are not stored. A missing key, a failure or a changed book gives false.
QCoro::Task<bool> BookSetup::refreshFxBook_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const std::int64_t providerAt = fxOf_(bookId).providerAt;
  const std::optional<QString> storedKey = co_await readFxApiKey(core_.secrets());
  alive.check();
  if (!fxBookStillCurrent_(bookId, providerAt)) co_return false;
  if (!storedKey || storedKey->trimmed().isEmpty()) {
    forgetFxStatus_();
    QSettings& prefs = core_.preferences();
    removePreference(prefs, kStatusKey);
    removePreference(prefs, kUpdatedKey);
    removePreference(prefs, kErrorKey);
    core_.notifyListeners();
    co_return false;
  }
  const QString key = *storedKey;
  FxFetchOutcome outcome;
  // A fetcher set through setFxFetcher takes the place of the call to the service.
  if (fxFetcher_) {
    outcome = co_await fxFetcher_(key);
    alive.check();
  } else {
    outcome = co_await fetchLatestUsd(key);
    alive.check();
  }
  // If the book has moved on, neither the status nor the rates of this answer are used.
  if (!fxBookStillCurrent_(bookId, providerAt)) co_return false;
  const FxFetch* fetched = std::get_if<FxFetch>(&outcome);
  // An answer without rates counts as a failure, with a default FxFailure in place of the
  // service's own.
  if (!fetched || fetched->rates.empty()) {
    FxFailure failure = fetched ? FxFailure{} : std::get<FxFailure>(outcome);
    // Done before the failure is stored, so memory and preferences both get the cleaned text.
    failure.message = scrubbed(failure.message, key.toStdString());
    fxStatus = "error";
    fxFailure = failure;
    QSettings& prefs = core_.preferences();
    writePreference(prefs, kStatusKey, QStringLiteral("error"));
    writePreference(prefs, kErrorKey, QString::fromStdString(failure.toJson().dump()));
    // Holds back automatic refreshes for a day. Only maybeRefreshFx reads this time, so a direct
    // refreshFx can still try at once.
    writePreference(prefs, kRetryKey, QVariant::fromValue<qint64>(nowSeconds() + kRetryWaitSeconds));
    core_.notifyListeners();
    co_return false;
  }
  // An answer without a usable update time is dated now.
  const std::int64_t updated = fetched->lastUpdateUnix >= 1 ? fetched->lastUpdateUnix : nowSeconds();
  fxStatus = "ok";
  fxFailure.reset();
  fxUpdatedAt = updated;
  QSettings& prefs = core_.preferences();
  writePreference(prefs, kStatusKey, QStringLiteral("ok"));
  writePreference(prefs, kUpdatedKey, QVariant::fromValue<qint64>(updated));
  removePreference(prefs, kErrorKey);
  removePreference(prefs, kRetryKey);
  if (!fxBookStillCurrent_(bookId, providerAt)) co_return false;
  const BookFx fx = fxOf_(bookId);
  // Tests the service's own time, not the substitute above. With 200 held, an answer dated 100
  // stays out, while one without a date is taken.
  if (fetched->lastUpdateUnix > 0 && fetched->lastUpdateUnix < fx.updatedUnix) {
    core_.notifyListeners();  // rates older than the book's stay out; the status still changed
    co_return true;
  }
  BookFxChanges changes;
  // Only the fetched rates are replaced. Manual rates are kept apart and stay as they are.
  changes.autoPerUsd = fetched->rates;
  changes.nextUpdateUnix = fetched->nextUpdateUnix;
  changes.updatedUnix = updated;
  setBookFx_(bookId, fx.copyWith(changes));
  co_return true;
}

QCoro::Task<> BookSetup::maybeRefreshFx() {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = openBookId_();
  if (!rights_.managesBook(bookId)) co_return;
  const BookFx fx = fxOf_(bookId);
  if (!fx.useProvider) co_return;
  const std::int64_t now = nowSeconds();
  if (now < fx.nextUpdateUnix) co_return;
  // Without a stored retry time the value is 0, which never holds a refresh back.
  if (now < core_.preferences().value(kRetryKey, 0).toLongLong()) co_return;
  const std::optional<QString> key = co_await readFxApiKey(core_.secrets());
  alive.check();
  // Stops here without a key, because refreshFx would otherwise clear the stored status.
  if (!key || key->trimmed().isEmpty() || openBookId_() != bookId) co_return;
  co_await refreshFx();
}

QCoro::Task<> BookSetup::loadFxProviderStatus() {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<QString> key = co_await readFxApiKey(core_.secrets());
  alive.check();
  // Cleared first, so without a key the status in memory ends up blank while the preferences stay
  // untouched.
  forgetFxStatus_();
  if (key && !key->trimmed().isEmpty()) {
    QSettings& prefs = core_.preferences();
    fxStatus = readPreferenceText(prefs, kStatusKey).value_or("");
    fxUpdatedAt = prefs.value(kUpdatedKey, 0).toLongLong();
    const std::string stored = readPreferenceText(prefs, kErrorKey).value_or("");
    // With exceptions turned off, broken text gives a value that is no object and is passed over
    // below.
    const Json parsed = Json::parse(stored, nullptr, false);
    if (parsed.is_object() && !parsed.empty()) {
      // An object of the wrong shape can still throw. The failure is then dropped, but the status
      // and time read above stay.
      try {
        fxFailure = FxFailure::fromJson(parsed);
      } catch (const std::exception&) {
        fxFailure.reset();
      }
    }
  }
  core_.notifyListeners();
}

QCoro::Task<std::optional<QString>> BookSetup::fxApiKey() { return readFxApiKey(core_.secrets()); }

QCoro::Task<bool> BookSetup::storeFxApiKey(QString key) {
  const LifeWatch alive = lifetime_.watch();
  key = key.trimmed();
  // A blank key is refused before anything is written, so it cannot replace a stored one.
  if (key.isEmpty()) co_return false;
  co_await writeFxApiKey(core_.secrets(), key);
  alive.check();
  co_return true;
}

// Clears memory only. Callers see to the preferences and notify listeners themselves.
void BookSetup::forgetFxStatus_() {
  fxStatus.clear();
  fxUpdatedAt = 0;
  fxFailure.reset();
}

void BookSetup::setFxFetcher(FxFetcher fetcher) { fxFetcher_ = std::move(fetcher); }

}  // namespace voma
