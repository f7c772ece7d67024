// The books' own PIN locks and the preference "book_locks"; they give way to the
// app lock when it is turned on.
#include <algorithm>

#include "domain/common/json.h"
#include "domain/crypto/app_lock_secrets.h"
#include "state/app_state.h"
#include "state/preferences.h"
#include "state/profile/app_lock.h"

namespace voma {

namespace {

const QString kBookLocksPref = QStringLiteral("book_locks");

// Parsing runs with exceptions off, so malformed text comes back as a discarded value. Missing,
// empty, malformed and non-object preferences all give nullopt.
std::optional<Json> readObjectPref(QSettings& prefs, const QString& key) {
  const std::optional<std::string> text = readPreferenceText(prefs, key);
  if (!text || text->empty()) return std::nullopt;
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// Only a JSON boolean true counts; a 1 or the text "true" reads as false.
bool isTrue(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A present value of another kind than an integer ends the reading.
struct StopReading {};

// A missing name and an explicit null both read as no value. A fraction or a text throws
// StopReading, which readBookLocks_ catches.
std::optional<std::int64_t> readInteger(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) throw StopReading{};
  return it->get<std::int64_t>();
}

}  // namespace

SecretStore& AppState::secrets_() const { return store_->secrets(); }

// ---- preferences -------------------------------------------------------------

void AppState::loadLocks_() {
  readBookLocks_();
  appLock_->load();
}

void AppState::readBookLocks_() {
  const std::optional<Json> stored = readObjectPref(*prefs_, kBookLocksPref);
  // This return comes before the clearing, so with no readable object stored the values in memory
  // stay as they are.
  if (!stored) return;
  pinOn_.clear();
  bookBio_.clear();
  bookGraceSec_.clear();
  bookDestroyOnFail_.clear();
  bookFailCount_.clear();
  bookLockUntil_.clear();
  // The try surrounds the whole loop, so one bad integer ends the reading for the later books as
  // well, while what was taken before it stays. If "fails" holds a text, that book keeps its on,
  // bio, grace and destroy values, but its "until" is not read.
  try {
    for (const auto& [id, entry] : stored->items()) {
      if (!entry.is_object()) continue;
      if (isTrue(entry, "on")) pinOn_.push_back(id);
      if (isTrue(entry, "bio")) bookBio_[id] = true;
      // Zero and negative numbers are treated as absent, which matches the 0 that persistLocks_
      // fills in for a book without a value.
      if (const auto grace = readInteger(entry, "grace"); grace && *grace > 0) bookGraceSec_[id] = *grace;
      if (isTrue(entry, "destroy")) bookDestroyOnFail_[id] = true;
      if (const auto fails = readInteger(entry, "fails"); fails && *fails > 0) bookFailCount_[id] = *fails;
      if (const auto until = readInteger(entry, "until"); until && *until >= 1) bookLockUntil_[id] = *until;
    }
  } catch (const StopReading&) {
  }
}

QCoro::Task<> AppState::persistLocks_() {
  // Books with a PIN come first, in their own order, then ids found only in one of the maps. A
  // book whose PIN is off but which has a fail count therefore still gets an entry.
  std::vector<std::string> order = pinOn_;
  const auto addKeys = [&](const auto& map) {
    for (const auto& [id, value] : map) {
      if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    }
  };
  addKeys(bookBio_);
  addKeys(bookGraceSec_);
  addKeys(bookDestroyOnFail_);
  addKeys(bookFailCount_);
  addKeys(bookLockUntil_);
  const auto valueOr = [](const auto& map, const std::string& id, auto fallback) {
    const auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
  };
  Json all = Json::object();
  for (const std::string& id : order) {
    BookLockValues values;
    values.on = std::find(pinOn_.begin(), pinOn_.end(), id) != pinOn_.end();
    values.bio = valueOr(bookBio_, id, false);
    values.grace = valueOr(bookGraceSec_, id, std::int64_t{0});
    values.destroy = valueOr(bookDestroyOnFail_, id, false);
    values.fails = valueOr(bookFailCount_, id, std::int64_t{0});
    values.until = valueOr(bookLockUntil_, id, std::int64_t{0});
    all[id] = bookLockEntry(values);
  }
  // No entry reads the same as an empty object: nothing is left behind.
  if (all.empty()) {
    removePreference(*prefs_, kBookLocksPref);
  } else {
    writePreference(*prefs_, kBookLocksPref, QString::fromStdString(all.dump()));
  }
  co_return;
}

QCoro::Task<> AppState::dropBookPinLocks() {
  pinOn_.clear();
  bookBio_.clear();
  bookGraceSec_.clear();
  // persistLocks_ builds the stored object from the fields in memory, so the clearing has to come
  // before it.
  co_await persistLocks_();
}

}  // namespace voma
