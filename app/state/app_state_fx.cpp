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
#include "state/app_state.h"
#include "state/preferences.h"

namespace voma {

namespace {

// Keeps each book's rate table and fetches new rates for the current book. refreshFx lets callers
// share a running fetch, refreshFxBook_ does the work, and setBookFx_ stores the result and passes
// it to configChanged_ for the write and the sync. A fetch spans several waits, so the book and
// its providerAt stamp are noted before and compared after; a result that no longer fits is
// dropped. Status, failure and retry time belong to the device, while rates, stamps and the
// provider switch belong to the book.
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
  static const std::regex kAddress(R"(https?://[^\s"']*)", std::regex::icase);
  // Addresses go first, which also takes out a key that is part of one.
  text = std::regex_replace(text, kAddress, "the rate service");
  // Searching for an empty key would match at every position and never end.
  if (!key.empty()) {
    // The search goes on three characters further, behind the inserted stars, so a key made of
    // stars cannot be found in its own replacement.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
      text.replace(at, key.size(), "***");
    }
  }
  return text;
}

}  // namespace

// Callers pass a complete table, built with copyWith from the current one so that the fields they
// did not change are kept.
void AppState::setBookFx_(const std::string& bookId, const BookFx& fx) {
  std::map<std::string, BookFx> tables = bookFx_;
  tables[bookId] = fx;
  bookFx_ = std::move(tables);
  configChanged_(bookId, {"acl"});
}

// ---- manual rates ----------------------------------------------------------

void AppState::setManualFx(const std::string& code, double rate) {
  const std::string bookId = currentBookId;
  // Zero, negative, infinite and NaN rates are refused here, before the conversion to a rate per
  // US dollar.
  if (!managesBook(bookId) || !std::isfinite(rate) || rate <= 0) return;
  const BookFx fx = fxOf(bookId);
  const std::optional<double> perUsd = manualPerUsdFor(fx, code, baseCurrencyOf_(bookId), rate);
  if (!perUsd) return;
  const std::string upper = upperAscii(code);
  // Setting the same rate again leaves no record, no new stamp and no write.
  if (const auto held = fx.manualPerUsd.find(upper); held != fx.manualPerUsd.end() && held->second == *perUsd) return;
  BookFxChanges changes;
  changes.manualPerUsd = fx.manualPerUsd;
  (*changes.manualPerUsd)[upper] = *perUsd;
  changes.manualAt = fx.manualAt;
  (*changes.manualAt)[upper] = nextStamp(fx.manualAt.contains(upper) ? fx.manualAt.at(upper) : 0);
  // The record goes in first so that the configuration written next carries it.
  keepOps(bookId, {op("edit", "book", {.text = "fx:" + upper})});
  setBookFx_(bookId, fx.copyWith(changes));
}

void AppState::clearManualFx(const std::string& code) {
  const std::string bookId = currentBookId;
  if (!managesBook(bookId)) return;
  const std::string upper = upperAscii(code);
  const BookFx fx = fxOf(bookId);
  if (!fx.manualPerUsd.contains(upper)) return;
  BookFxChanges changes;
  changes.manualPerUsd = fx.manualPerUsd;
  changes.manualPerUsd->erase(upper);
  // The stamp stays and moves forward although the rate is gone. Without it, an older copy of the
  // rate could win over the removal in a sync.
  changes.manualAt = fx.manualAt;
  (*changes.manualAt)[upper] = nextStamp(fx.manualAt.contains(upper) ? fx.manualAt.at(upper) : 0);
  keepOps(bookId, {op("edit", "book", {.text = "fx:" + upper + ":off"})});
  setBookFx_(bookId, fx.copyWith(changes));
}

// ---- provider or stored rates ----------------------------------------------

QCoro::Task<bool> AppState::useFxProvider() {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = currentBookId;
  if (!managesBook(bookId)) co_return false;
  bool switched = false;
  // The switch is stored before the fetch because it moves providerAt, and a fetch started under
  // the old stamp would be dropped as outdated.
  if (const BookFx fx = fxOf(bookId); !fx.useProvider) {
    BookFxChanges changes;
    changes.useProvider = true;
    changes.providerAt = nextStamp(fx.providerAt);
    setBookFx_(bookId, fx.copyWith(changes));
    switched = true;
  }
  // Read after the switch, so it includes the stamp this call may have set.
  const std::int64_t noted = fxOf(bookId).providerAt;
  const bool fetched = co_await refreshFx();
  alive.check();
  // Goes back to stored rates only if this call made the switch and neither the book nor the stamp
  // has changed since. A later choice by the user or a sync is left alone.
  if (!fetched && switched && currentBookId == bookId && fxOf(bookId).providerAt == noted) useFxSnapshot();
  co_return fetched;
}

void AppState::useFxSnapshot() {
  const std::string bookId = currentBookId;
  const BookFx fx = fxOf(bookId);
  if (!managesBook(bookId) || !fx.useProvider) return;
  BookFxChanges changes;
  changes.useProvider = false;
  changes.providerAt = nextStamp(fx.providerAt);
  setBookFx_(bookId, fx.copyWith(changes));
}

// ---- fetching --------------------------------------------------------------

QCoro::Task<bool> AppState::refreshFx() {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = currentBookId;
  if (!managesBook(bookId)) co_return false;
  const std::int64_t providerAt = fxOf(bookId).providerAt;
  // A running fetch is shared only under the same stamp; after a provider switch a new one starts
  // beside it.
  if (const auto running = fxInFlight_.find(bookId);
      running != fxInFlight_.end() && running->second.providerAt == providerAt) {
    // A copy, since the fetch's first caller may erase the map entry during the wait.
    const FxInFlight shared = running->second;
    co_await shared.done;
    alive.check();
    co_return *shared.result;
  }
  FxInFlight fetch;
  fetch.providerAt = providerAt;
  fetch.serial = ++fxFetchSerial_;
  fetch.result = std::make_shared<bool>(false);
  fetch.done = startTask_([this, bookId, result = fetch.result](LifeWatch) -> QCoro::Task<> {
    *result = co_await refreshFxBook_(bookId);
  });
  fxInFlight_[bookId] = fetch;
  // Waits for the end without raising the error, so the entry is removed after a failed fetch too.
  co_await fetch.done.settled();
  alive.check();
  // A later fetch may have taken the book's place in the map. If fetch 7 ends while 8 is entered,
  // the serials differ and the entry of 8 stays.
  if (const auto mine = fxInFlight_.find(bookId); mine != fxInFlight_.end() && mine->second.serial == fetch.serial) {
    fxInFlight_.erase(mine);
  }
  co_await fetch.done;  // passes the fetch's error on
  alive.check();
  co_return *fetch.result;
}

// Asked again after each wait of a fetch: the book must still be current, loaded and managed by
// this member, with the provider choice the fetch began with.
bool AppState::fxBookStillCurrent_(const std::string& bookId, std::int64_t providerAt) const {
  return currentBookId == bookId && loaded_.contains(bookId) && managesBook(bookId) &&
         fxOf(bookId).providerAt == providerAt;
}

QCoro::Task<bool> AppState::refreshFxBook_(std::string bookId) {
  const LifeWatch alive = lifetime_.watch();
  const std::int64_t providerAt = fxOf(bookId).providerAt;
  const std::optional<QString> storedKey = co_await readFxApiKey(secrets_());
  alive.check();
  if (!fxBookStillCurrent_(bookId, providerAt)) co_return false;
  // Without a key there is nothing to report, so the shown status and its stored copy are cleared
  // instead of noting an error.
  if (!storedKey || storedKey->trimmed().isEmpty()) {
    fxStatus.clear();
    fxUpdatedAt = 0;
    fxFailure.reset();
    removePreference(*prefs_, kStatusKey);
    removePreference(*prefs_, kUpdatedKey);
    removePreference(*prefs_, kErrorKey);
    notifyListeners();
    co_return false;
  }
  const QString key = *storedKey;
  FxFetchOutcome outcome;
  if (fxFetcher_) {
    outcome = co_await fxFetcher_(key);
    alive.check();
  } else {
    outcome = co_await fetchLatestUsd(key);
    alive.check();
  }
  if (!fxBookStillCurrent_(bookId, providerAt)) co_return false;
  const FxFetch* fetched = std::get_if<FxFetch>(&outcome);
  // An answer without rates is treated as a failure, with a default FxFailure standing in for the
  // missing one.
  if (!fetched || fetched->rates.empty()) {
    FxFailure failure = fetched ? FxFailure{} : std::get<FxFailure>(outcome);
    failure.message = scrubbed(failure.message, key.toStdString());
    fxStatus = "error";
    fxFailure = failure;
    writePreference(*prefs_, kStatusKey, QStringLiteral("error"));
    writePreference(*prefs_, kErrorKey, QString::fromStdString(failure.toJson().dump()));
    // Holds back maybeRefreshFx for one day: after a failure at second 1000 it tries again from
    // 87400. A direct refreshFx does not look at this time.
    writePreference(*prefs_, kRetryKey, QVariant::fromValue<qint64>(nowSeconds() + kRetryWaitSeconds));
    notifyListeners();
    co_return false;
  }
  // A service time below 1 counts as unknown and is replaced by the present time.
  const std::int64_t updated = fetched->lastUpdateUnix >= 1 ? fetched->lastUpdateUnix : nowSeconds();
  fxStatus = "ok";
  fxFailure.reset();
  fxUpdatedAt = updated;
  writePreference(*prefs_, kStatusKey, QStringLiteral("ok"));
  writePreference(*prefs_, kUpdatedKey, QVariant::fromValue<qint64>(updated));
  removePreference(*prefs_, kErrorKey);
  removePreference(*prefs_, kRetryKey);
  if (!fxBookStillCurrent_(bookId, providerAt)) co_return false;
  const BookFx fx = fxOf(bookId);
  // With the book at 2000, rates from 1500 are left out and rates from 2000 are taken. The call
  // still returns true, because the service did answer.
  if (fetched->lastUpdateUnix > 0 && fetched->lastUpdateUnix < fx.updatedUnix) {
    notifyListeners();  // rates older than the book's stay out; the status still changed
    co_return true;
  }
  BookFxChanges changes;
  changes.autoPerUsd = fetched->rates;
  // maybeRefreshFx starts no fetch for the book before this time.
  changes.nextUpdateUnix = fetched->nextUpdateUnix;
  changes.updatedUnix = updated;
  setBookFx_(bookId, fx.copyWith(changes));
  co_return true;
}

QCoro::Task<> AppState::maybeRefreshFx() {
  const LifeWatch alive = lifetime_.watch();
  const std::string bookId = currentBookId;
  // The tests that need no wait come first, so the key is read only when a fetch is due.
  if (!managesBook(bookId)) co_return;
  const BookFx fx = fxOf(bookId);
  if (!fx.useProvider) co_return;
  const std::int64_t now = nowSeconds();
  if (now < fx.nextUpdateUnix) co_return;
  if (now < prefs_->value(kRetryKey, 0).toLongLong()) co_return;
  const std::optional<QString> key = co_await readFxApiKey(secrets_());
  alive.check();
  // The book is compared again because refreshFx works on whichever book is current when it
  // starts.
  if (!key || key->trimmed().isEmpty() || currentBookId != bookId) co_return;
  co_await refreshFx();
}

QCoro::Task<> AppState::loadFxProviderStatus() {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<QString> key = co_await readFxApiKey(secrets_());
  alive.check();
  fxStatus.clear();
  fxUpdatedAt = 0;
  fxFailure.reset();
  if (key && !key->trimmed().isEmpty()) {
    fxStatus = readPreferenceText(*prefs_, kStatusKey).value_or("");
    fxUpdatedAt = prefs_->value(kUpdatedKey, 0).toLongLong();
    const std::string stored = readPreferenceText(*prefs_, kErrorKey).value_or("");
    // Parsing without exceptions gives a discarded value for broken text, which fails the object
    // test below.
    const Json parsed = Json::parse(stored, nullptr, false);
    if (parsed.is_object() && !parsed.empty()) {
      try {
        fxFailure = FxFailure::fromJson(parsed);
      } catch (const std::exception&) {
        fxFailure.reset();
      }
    }
  }
  notifyListeners();
}

// A fetcher set here is used in place of fetchLatestUsd; an empty one brings fetchLatestUsd back.
void AppState::setFxFetcher(FxFetcher fetcher) { fxFetcher_ = std::move(fetcher); }

}  // namespace voma
