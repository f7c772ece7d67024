/*
 * Queues files dropped on the window or handed over by ShareTargets until a compose sheet takes
 * them. Both sources end in add(), and offer() passes the batches to the sheet in order of
 * arrival, keeping whatever it does not accept. The hooks live in one shared ShareTargets, so a
 * second object of this class would replace the first one's hooks.
 */
#include "features/shell/dropped_files.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "features/compose/compose_sheet.h"
#include "features/compose/share_targets.h"

namespace voma {

DroppedFiles::DroppedFiles(QObject* parent) : QObject(parent) {
  ShareTargets& targets = ShareTargets::instance();
  // The zero timer runs the offer from the event loop, after the notifying code has returned, and
  // drops it if this object is destroyed first.
  targets.notify = [this] { QTimer::singleShot(0, this, &DroppedFiles::offer); };
  targets.keepForLater = [this](std::vector<SharedFile> items, std::string bookId) -> QCoro::Task<> {
    add(std::move(items), std::move(bookId));
    co_return;
  };
  targets.release = [](std::vector<std::string>) {};
}

DroppedFiles::~DroppedFiles() {
  ShareTargets& targets = ShareTargets::instance();
  // The installed hooks capture this object, so they are cleared before it goes.
  targets.notify = nullptr;
  targets.keepForLater = nullptr;
  targets.release = nullptr;
}

void DroppedFiles::drop(const QList<QUrl>& urls) {
  std::vector<SharedFile> items;
  for (const QUrl& url : urls) {
    const QFileInfo info(url.toLocalFile());
    // Skips web addresses, folders and unreadable files one by one, so the rest of a mixed drop
    // still goes through.
    if (!url.isLocalFile() || !info.isFile() || !info.isReadable()) continue;
    items.push_back({info.fileName().toStdString(), info.absoluteFilePath().toStdString(), info.size(), std::nullopt});
  }
  if (items.empty()) return;
  add(std::move(items));
  // Without a sheet the batch stays queued, and the signal asks for an editor.
  if (ShareTargets::instance().composeSink) {
    offer();
  } else {
    emit editorWanted();
  }
}

void DroppedFiles::add(std::vector<SharedFile> items, std::optional<std::string> bookId) {
  batches_.push_back({std::move(bookId), std::move(items)});
  emit waitingChanged();
}

void DroppedFiles::offer() {
  const QPointer<ComposeSheet> sheet = ShareTargets::instance().composeSink;
  if (!sheet || sheet->openBookId().empty()) return;
  const std::string book = sheet->openBookId();
  for (Batch& batch : batches_) {
    // A batch meant for another book keeps waiting without holding up those behind it; a dropped
    // batch names no book and fits whichever is open.
    if (batch.bookId && *batch.bookId != book) continue;
    const std::set<std::string> taken = sheet->acceptShare(batch.items);
    std::erase_if(batch.items, [&](const SharedFile& item) { return taken.contains(item.ackKey()); });
    // A batch the sheet could not take whole waits for a later editor, as do the ones after it.
    if (!batch.items.empty() || !sheet) break;
  }
  // Emptied batches are removed after the loop, because erasing inside it would invalidate the
  // iteration.
  std::erase_if(batches_, [](const Batch& batch) { return batch.items.empty(); });
  emit waitingChanged();
}

int DroppedFiles::waiting() const {
  int count = 0;
  // Counts files, not batches: batches of 2 and 3 files give 5.
  for (const Batch& batch : batches_) count += static_cast<int>(batch.items.size());
  return count;
}

}  // namespace voma
