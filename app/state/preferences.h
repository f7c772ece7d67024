#pragma once
// Small helpers over the preferences store: texts in, texts out, and a write that
// fails loudly when the store could not keep it.
#include <QSettings>
#include <optional>
#include <string>

namespace voma {

// The stored value as text; nothing when the key is absent.
std::optional<std::string> readPreferenceText(QSettings& preferences, const QString& key);
void writePreference(QSettings& preferences, const QString& key, const QVariant& value);
void removePreference(QSettings& preferences, const QString& key);

}  // namespace voma
