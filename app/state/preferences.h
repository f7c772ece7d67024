#pragma once
// Small helpers over the preferences store: texts in, texts out, and a write that
// fails loudly when the store could not keep it.
#include <QCoro/QCoroTask>
#include <QSettings>
#include <memory>
#include <optional>
#include <string>

namespace voma {

struct OpenedPreferences {
  std::unique_ptr<QSettings> settings;
  bool damaged = false;  // the file could not be read in full and was set aside
};

// The preferences in that INI file, or the user's store. A file that cannot be
// read in full is no reason to stop: it is copied aside ("<name>.damaged-<time>")
// and written again with what could be read, the rest starting from its default,
// so that later writes succeed. Throws only when neither could be done.
OpenedPreferences openPreferences(const std::optional<QString>& iniFile);

// The stored value as text; nothing when the key is absent.
std::optional<std::string> readPreferenceText(QSettings& preferences, const QString& key);
void writePreference(QSettings& preferences, const QString& key, const QVariant& value);
void removePreference(QSettings& preferences, const QString& key);

// The same write on a thread of its own when the store is a file: writing the
// whole file and waiting for the disk takes milliseconds the UI thread cannot
// spare. Writes handed over one after another reach the file in that order.
// Throws when the value could not be kept.
QCoro::Task<> writePreferenceAside(QSettings& preferences, QString key, QVariant value);

}  // namespace voma
