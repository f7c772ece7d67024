#include "state/profile/book_pin_locks.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/crypto/app_lock_secrets.h"
#include "state/preferences.h"

namespace voma {

namespace {

const QString kBookLocksPref = QStringLiteral("book_locks");

std::optional<Json> readObjectPref(QSettings& prefs, const QString& key) {
  const std::optional<std::string> text = readPreferenceText(prefs, key);
  if (!text || text->empty()) return std::nullopt;
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

bool isTrue(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A present value of another kind than an integer ends the reading.
struct StopReading {};

std::optional<std::int64_t> readInteger(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer()) throw StopReading{};
  return it->get<std::int64_t>();
}

}  // namespace

void BookPinLocks::read(QSettings& preferences) {
  const std::optional<Json> stored = readObjectPref(preferences, kBookLocksPref);
  if (!stored) return;
  *this = BookPinLocks{};
  try {
    for (const auto& [id, entry] : stored->items()) {
      if (!entry.is_object()) continue;
      if (isTrue(entry, "on")) on.push_back(id);
      if (isTrue(entry, "bio")) bio[id] = true;
      if (const auto grace = readInteger(entry, "grace"); grace && *grace > 0) graceSec[id] = *grace;
      if (isTrue(entry, "destroy")) destroyOnFail[id] = true;
      if (const auto fails = readInteger(entry, "fails"); fails && *fails > 0) failCount[id] = *fails;
      if (const auto until = readInteger(entry, "until"); until && *until >= 1) lockUntil[id] = *until;
    }
  } catch (const StopReading&) {
  }
}

void BookPinLocks::write(QSettings& preferences) const {
  std::vector<std::string> order = on;
  const auto addKeys = [&](const auto& map) {
    for (const auto& [id, value] : map) {
      if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    }
  };
  addKeys(bio);
  addKeys(graceSec);
  addKeys(destroyOnFail);
  addKeys(failCount);
  addKeys(lockUntil);
  const auto valueOr = [](const auto& map, const std::string& id, auto fallback) {
    const auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
  };
  Json all = Json::object();
  for (const std::string& id : order) {
    BookLockValues values;
    values.on = std::find(on.begin(), on.end(), id) != on.end();
    values.bio = valueOr(bio, id, false);
    values.grace = valueOr(graceSec, id, std::int64_t{0});
    values.destroy = valueOr(destroyOnFail, id, false);
    values.fails = valueOr(failCount, id, std::int64_t{0});
    values.until = valueOr(lockUntil, id, std::int64_t{0});
    all[id] = bookLockEntry(values);
  }
  // No entry reads the same as an empty object: nothing is left behind.
  if (all.empty()) {
    removePreference(preferences, kBookLocksPref);
  } else {
    writePreference(preferences, kBookLocksPref, QString::fromStdString(all.dump()));
  }
}

void BookPinLocks::dropPins() {
  on.clear();
  bio.clear();
  graceSec.clear();
}

void BookPinLocks::forget(const std::string& bookId) {
  std::erase(on, bookId);
  bio.erase(bookId);
  graceSec.erase(bookId);
  destroyOnFail.erase(bookId);
  failCount.erase(bookId);
  lockUntil.erase(bookId);
}

}  // namespace voma
