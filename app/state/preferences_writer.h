#pragma once
// Writes a preferences store to its file on a worker instead of the UI thread,
// where writing the whole file and waiting for the disk takes tens of
// milliseconds each time the catalog, the outbox or a setting changes.
//
// Values are set in the store at once, so every read sees them; the store never
// writes itself. Soon after a change the writer takes a copy of every value and
// writes it whole to a file beside the store's, which then replaces it: a crash
// leaves the old or the new file, never half of one. Writes run one at a time in
// order, and a change made during a write is written by the next one. Finishing
// waits for the write under way and writes what is left through the store itself,
// so quitting right after a change loses nothing.
//
// The store asks to be written only after its first change: a value set on it
// directly later on goes with the next write or when finishing; writePreference
// asks for a write every time.
//
// One writer per file in the process: another store of the same file that writes
// meanwhile may be overwritten by the copy.
#include <QFutureWatcher>
#include <QObject>
#include <QSettings>
#include <QThreadPool>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "domain/common/completer.h"
#include "state/pending.h"

namespace voma {

class PreferencesWriter : public QObject {
  Q_OBJECT
 public:
  // Attaches a writer to the store (it becomes the store's child); nothing where
  // the store is no file (the Windows registry), which then writes itself.
  static PreferencesWriter* attach(QSettings& settings);
  // The writer attached to the store, if any.
  static PreferencesWriter* of(QSettings& settings);
  ~PreferencesWriter() override;

  // Writes the store's values soon, on the worker.
  void writeSoon();
  // Completes once every change made so far is in the file; fails when the last
  // write failed (the next change or flush writes again).
  Pending flushed();
  // Blocking: waits for the write under way and writes what is left on this
  // thread; later changes are written at once. Called before the store goes away.
  void finish();

  // Told on this thread when a write fails, with the reason.
  std::function<void(const QString& error)> onFailed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Values = std::vector<std::pair<QString, QVariant>>;
  explicit PreferencesWriter(QSettings& settings);
  struct Flush {
    Completer done;
    bool failed = false;
  };
  bool busy_() const;
  void startWrite_();
  void written_();
  void settleFlushes_();

  QSettings& settings_;
  QThreadPool worker_;
  QFutureWatcher<std::optional<QString>> writing_;
  bool changed_ = false;     // values changed since the last copy was taken
  bool scheduled_ = false;   // a write starts at the next turn of the event loop
  bool failed_ = false;      // the last write failed
  bool finished_ = false;
  std::vector<std::shared_ptr<Flush>> flushes_;
};

}  // namespace voma
