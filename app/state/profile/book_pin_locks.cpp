/*
 * Keeps the books' lock settings in one JSON object in the preferences. read replaces the whole
 * struct only after the stored text has parsed as an object, then fills it entry by entry. write
 * gathers ids from the list and from the maps, so a book whose PIN lock is off keeps its other
 * settings. dropPins and forget change memory alone, so a write must follow for the change to
 * last.
 */
#include "state/profile/book_pin_locks.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/crypto/app_lock_secrets.h"
#include "state/preferences.h"
#include "state/profile/lock_preference.h"

namespace voma {

namespace {

const QString kBookLocksPref = QStringLiteral("book_locks");

}  // namespace

void BookPinLocks::read(QSettings& preferences) {
  const std::optional<Json> stored = readLockPreference(preferences, kBookLocksPref);
  if (!stored) return;
  *this = BookPinLocks{};
  // A stop keeps what was read before it: an entry {"on":true,"grace":"x"} still adds its book to
  // the list, but its later fields and the entries after it are not read.
  try {
    for (const auto& [id, entry] : stored->items()) {
      if (!entry.is_object()) continue;
      if (lockFlag(entry, "on")) on.push_back(id);
      if (lockFlag(entry, "bio")) bio[id] = true;
      // Zero and negative values are not kept, since write gives 0 for an absent id.
      if (const auto grace = lockInteger(entry, "grace"); grace && *grace > 0) graceSec[id] = *grace;
      if (lockFlag(entry, "destroy")) destroyOnFail[id] = true;
      if (const auto fails = lockInteger(entry, "fails"); fails && *fails > 0) failCount[id] = *fails;
      if (const auto until = lockInteger(entry, "until"); until && *until >= 1) lockUntil[id] = *until;
    }
  } catch (const LockReadStop&) {
  }
}

void BookPinLocks::write(QSettings& preferences) const {
  // Locked books come first, in the order of the list; ids found only in a map are appended once.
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

// destroyOnFail, failCount and lockUntil keep their values: a book with grace 30 and fails 2 is
// next written with grace 0 and fails 2.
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
