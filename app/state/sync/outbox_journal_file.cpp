/*
 * Keeps the sync outbox in a text file with one record per line. Storing replaces the file or
 * appends to it, and reading returns the lines in file order. A record must hold no newline, and
 * an empty one is not read back. No file reads as none, unlike an empty file, which gives an empty
 * list; failed writes throw.
 */
#include "state/sync/outbox_journal_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace voma {
namespace {

QByteArray textOf(const std::vector<std::string>& lines) {
  // Sized first to allocate once: "ab" and "c" need 3 + 2 = 5 bytes with their newlines.
  qsizetype size = 0;
  for (const std::string& line : lines) size += static_cast<qsizetype>(line.size()) + 1;
  QByteArray text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text.append(line.data(), static_cast<qsizetype>(line.size()));
    text.append('\n');
  }
  return text;
}

void fail() { throw std::runtime_error("the sync outbox could not be written"); }

}  // namespace

// Native preferences on Windows live in the registry, which is no folder.
QString outboxJournalPath(const QSettings& preferences) {
#ifdef Q_OS_WIN
  if (preferences.format() == QSettings::NativeFormat) {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/sync_outbox.journal");
  }
#endif
  const QFileInfo file(preferences.fileName());
  // Only the last suffix is replaced: app.v2.conf gives app.v2.sync_outbox.
  return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".sync_outbox");
}

std::optional<std::vector<std::string>> readOutboxJournal(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  // A journal that is there but cannot be read counts as one damaged line.
  if (!file.open(QIODevice::ReadOnly)) return std::vector<std::string>{"unreadable"};
  std::vector<std::string> lines;
  const QByteArray text = file.readAll();
  for (const QByteArray& line : text.split('\n')) {
    // The closing newline leaves an empty last part, which is skipped here.
    if (!line.isEmpty()) lines.emplace_back(line.constData(), static_cast<std::size_t>(line.size()));
  }
  return lines;
}

void storeOutboxJournal(const QString& path, const std::vector<std::string>& lines, bool whole) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) fail();
  const QByteArray text = textOf(lines);
  if (whole) {
    // QSaveFile writes beside the target and replaces it on commit, so a failure leaves the old
    // journal as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) fail();
    return;
  }
  QFile file(path);
  // The flush brings out write errors that buffering would hide until the file closes.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size() || !file.flush()) fail();
}

}  // namespace voma
