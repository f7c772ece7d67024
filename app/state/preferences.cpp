#include "state/preferences.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "domain/common/damaged_copy.h"
#include "domain/common/one_thread_pool.h"

namespace voma {
namespace {

void syncOrThrow(QSettings& preferences) {
  preferences.sync();
  if (preferences.status() != QSettings::NoError) throw std::runtime_error("the preferences could not be written");
}

std::unique_ptr<QSettings> newSettings(const std::optional<QString>& iniFile) {
  return iniFile ? std::make_unique<QSettings>(*iniFile, QSettings::IniFormat) : std::make_unique<QSettings>();
}

using Values = std::vector<std::pair<QString, QVariant>>;

// The values that could be read when the file has a line that cannot; nothing when
// it reads in full (or is no file, like the Windows registry). Qt keeps a parsed
// file cached by its path and may not read it again, so a copy under a fresh name
// is read instead.
std::optional<Values> readableValuesOfDamaged(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  const QTemporaryDir scratch;
  const QString copy = scratch.filePath(QStringLiteral("check.ini"));
  if (!scratch.isValid() || !QFile::copy(path, copy)) return std::nullopt;
  const QSettings check(copy, QSettings::IniFormat);
  // Sections are parsed when first read: the status is known only after that.
  Values readable;
  for (const QString& key : check.allKeys()) readable.emplace_back(key, check.value(key));
  if (check.status() != QSettings::FormatError) return std::nullopt;
  return readable;
}

// Whether every line of the store reads. Sections are parsed when first read, so
// every value is read once; a sound file is not looked at again.
bool readsInFull(QSettings& settings) {
  for (const QString& key : settings.allKeys()) settings.value(key);
  return settings.status() != QSettings::FormatError;
}

QThreadPool& preferencesWritingPool() {
  static OneThreadPool pool;
  return pool;
}

// The Windows registry and the macOS preferences are stores of the system, not a
// file this process writes whole.
bool isFile(const QSettings& preferences) {
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
  return preferences.format() != QSettings::NativeFormat;
#else
  (void)preferences;
  return true;
#endif
}

}  // namespace

OpenedPreferences openPreferences(const std::optional<QString>& iniFile) {
  auto settings = newSettings(iniFile);
  if (readsInFull(*settings)) return {std::move(settings), false};
  const QString path = settings->fileName();
  const std::optional<Values> readable = readableValuesOfDamaged(path);
  // Left as it is, the read error would stick to the store and fail every write.
  if (!readable) return {std::move(settings), false};

  settings.reset();
  const std::filesystem::path kept = keepDamagedCopy(path.toStdString());
  if (!QFile::remove(path)) throw std::runtime_error("the preferences could not be written");
  settings = newSettings(iniFile);
  for (const auto& [key, value] : *readable) settings->setValue(key, value);
  syncOrThrow(*settings);
  qWarning().noquote() << "voma preferences: the file could not be read in full; a copy is kept as"
                       << QString::fromStdString(kept.filename().string());
  return {std::move(settings), true};
}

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

// A store of the same file on the worker shares the values the process holds of
// it, so `preferences` reads the value too.
QCoro::Task<> writePreferenceAside(QSettings& preferences, QString key, QVariant value) {
  if (!isFile(preferences)) {
    writePreference(preferences, key, value);
    co_return;
  }
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QCoro::Task<> writing = runOnPool(preferencesWritingPool(), [file = preferences.fileName(),
                                                               format = preferences.format(), key, value] {
    QSettings store(file, format);
    writePreference(store, key, value);
  });
  co_await std::move(writing);
}

}  // namespace voma
