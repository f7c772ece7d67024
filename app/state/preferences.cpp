#include "state/preferences.h"

#include <stdexcept>

namespace voma {
namespace {

void syncOrThrow(QSettings& preferences) {
  preferences.sync();
  if (preferences.status() != QSettings::NoError) throw std::runtime_error("the preferences could not be written");
}

}  // namespace

std::optional<std::string> readPreferenceText(QSettings& preferences, const QString& key) {
  const QVariant value = preferences.value(key);
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void writePreference(QSettings& preferences, const QString& key, const QVariant& value) {
  preferences.setValue(key, value);
  syncOrThrow(preferences);
}

void removePreference(QSettings& preferences, const QString& key) {
  preferences.remove(key);
  syncOrThrow(preferences);
}

}  // namespace voma
