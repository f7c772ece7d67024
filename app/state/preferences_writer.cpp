#include "state/preferences_writer.h"

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace voma {
namespace {

constexpr const char* kWriterProperty = "vomaPreferencesWriter";

std::filesystem::path pathOf(const QString& file) {
#if defined(_WIN32)
  return std::filesystem::path(file.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}

// Writes the values whole to a file beside the store's, then puts that file in the
// store's place under the lock the store itself takes, so that no reader ever
// sees half a file. Runs on the worker; the reason when it fails.
std::optional<QString> writeWhole(const QString& file, QSettings::Format format,
                                  const std::vector<std::pair<QString, QVariant>>& values) {
  const QString beside = file + QStringLiteral(".writing");
  // What a crash left of an earlier write is no part of this one.
  QFile::remove(beside);
  {
    QSettings copy(beside, format);
    copy.clear();
    for (const auto& [key, value] : values) copy.setValue(key, value);
    copy.sync();
    if (copy.status() != QSettings::NoError) return QStringLiteral("the preferences could not be written");
  }
  QLockFile lock(file + QStringLiteral(".lock"));
  if (!lock.lock()) return QStringLiteral("the preferences are locked by another writer");
  std::error_code failed;
  std::filesystem::rename(pathOf(beside), pathOf(file), failed);
  if (failed) return QStringLiteral("the preferences could not be replaced");
  return std::nullopt;
}

}  // namespace

PreferencesWriter* PreferencesWriter::attach(QSettings& settings) {
  if (PreferencesWriter* attached = of(settings)) return attached;
#if defined(Q_OS_WIN)
  if (settings.format() == QSettings::NativeFormat) return nullptr;
#endif
  return new PreferencesWriter(settings);
}

PreferencesWriter* PreferencesWriter::of(QSettings& settings) {
  return qobject_cast<PreferencesWriter*>(settings.property(kWriterProperty).value<QObject*>());
}

PreferencesWriter::PreferencesWriter(QSettings& settings) : QObject(&settings), settings_(settings) {
  worker_.setMaxThreadCount(1);
  settings_.setProperty(kWriterProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  // The store asks itself to write after every change; the writer answers instead.
  settings_.installEventFilter(this);
  connect(&writing_, &QFutureWatcherBase::finished, this, &PreferencesWriter::written_);
}

// The store may be half gone here (a writer is its child): only the worker is waited for.
PreferencesWriter::~PreferencesWriter() { writing_.waitForFinished(); }

bool PreferencesWriter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &settings_ || event->type() != QEvent::UpdateRequest || finished_) return false;
  writeSoon();
  return true;
}

bool PreferencesWriter::busy_() const { return changed_ || scheduled_ || writing_.isRunning(); }

void PreferencesWriter::writeSoon() {
  if (finished_) {
    settings_.sync();
    return;
  }
  changed_ = true;
  if (scheduled_ || writing_.isRunning()) return;
  // Changes made in one turn of the event loop are written together.
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    if (!writing_.isRunning()) startWrite_();
  });
}

void PreferencesWriter::startWrite_() {
  if (finished_ || !changed_) return;
  changed_ = false;
  std::vector<std::pair<QString, QVariant>> values;
  for (const QString& key : settings_.allKeys()) values.emplace_back(key, settings_.value(key));
  writing_.setFuture(QtConcurrent::run(&worker_, [file = settings_.fileName(), format = settings_.format(),
                                                  values = std::move(values)] {
    return writeWhole(file, format, values);
  }));
}

void PreferencesWriter::written_() {
  if (finished_) return;
  const std::optional<QString> error = writing_.result();
  failed_ = error.has_value();
  if (error) {
    qWarning().noquote() << "voma preferences: writing failed:" << *error;
    if (onFailed) onFailed(*error);
  }
  if (changed_) {
    if (!scheduled_) startWrite_();
    return;
  }
  settleFlushes_();
}

Pending PreferencesWriter::flushed() {
  // A failed write is tried again: every write carries every value.
  if (failed_ && !busy_()) writeSoon();
  if (!busy_()) return Pending::completed();
  auto flush = std::make_shared<Flush>();
  flushes_.push_back(flush);
  return Pending::start([flush]() -> QCoro::Task<> {
    co_await flush->done;
    if (flush->failed) throw std::runtime_error("the preferences could not be written");
  });
}

void PreferencesWriter::settleFlushes_() {
  for (const std::shared_ptr<Flush>& flush : std::exchange(flushes_, {})) {
    flush->failed = failed_;
    flush->done.complete();
  }
}

void PreferencesWriter::finish() {
  if (finished_) return;
  finished_ = true;
  writing_.waitForFinished();
  settings_.removeEventFilter(this);
  // What the worker has not written yet, and whatever it failed to write, goes
  // through the store itself, which holds every value.
  settings_.sync();
  failed_ = settings_.status() != QSettings::NoError;
  if (failed_) qWarning().noquote() << "voma preferences: the last write failed";
  settleFlushes_();
}

}  // namespace voma
