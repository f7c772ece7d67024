/*
 * Reads lock settings from JSON text in the preferences: unusable text gives no object, a flag of
 * the wrong kind counts as false, and a number of the wrong kind throws to end the caller's
 * reading.
 */
#include "state/profile/lock_preference.h"

#include <string>

#include "state/preferences.h"

namespace voma {

std::optional<Json> readLockPreference(QSettings& preferences, const QString& key) {
  const std::optional<std::string> text = readPreferenceText(preferences, key);
  if (!text || text->empty()) return std::nullopt;
  Json value = Json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

bool lockFlag(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::int64_t> lockInteger(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  // A string such as "30" and a fraction such as 30.0 both stop the reading.
  if (!it->is_number_integer()) throw LockReadStop{};
  return it->get<std::int64_t>();
}

}  // namespace voma
