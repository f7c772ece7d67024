/*
 * Copies files dropped on a window into an inbox folder and tells the application which ones wait
 * there. eventFilter queues each drop as a batch, the worker thread copies it, and a queued call
 * runs notify on the object's own thread, which sends a failure and the waiting paths over the
 * channel. The application lists files with "pending" and has them deleted with "acknowledge".
 * mutex_ guards the queue, the stop and error flags, and listing and deleting in the folder;
 * copying runs without it.
 */
#include "linux/drop_inbox.h"

#include <QDropEvent>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <chrono>
#include <system_error>

#include "domain/platform/method_channel.h"

namespace voma {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestDrop = 25'165'824;

const MethodChannel& channel() {
  static const MethodChannel share(QStringLiteral("voma/share"), ChannelSide::host);
  return share;
}

QString utf8Path(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

DropInbox::DropInbox(fs::path folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
  if (folder_.empty()) {
    error_ = true;
  } else {
    std::error_code code;
    fs::create_directories(folder_, code);
    if (code) error_ = true;
  }
  channel().setHandler([this](QString method, QVariant arguments) { return handleCall(std::move(method), std::move(arguments)); });
  // Started last: from here on error_ is shared with the worker and needs mutex_.
  worker_ = std::thread([this] { workerLoop(); });
}

DropInbox::~DropInbox() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // Waits until the worker has copied the remaining batches, since it uses this object's members.
  // Notify calls still queued are dropped by Qt with the object.
  worker_.join();
  channel().setHandler(nullptr);
}

fs::path DropInbox::defaultFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return fs::path(data.toStdString()) / "VOMA" / "incoming-native";
}

void DropInbox::queueDrop(QStringList paths) {
  {
    const std::lock_guard lock(mutex_);
    drops_.push_back(std::move(paths));
  }
  wake_.notify_one();
}

bool DropInbox::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!drag->mimeData()->hasUrls()) return QObject::eventFilter(watched, event);
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasUrls()) return QObject::eventFilter(watched, event);
      QStringList paths;
      for (const QUrl& url : drop->mimeData()->urls()) {
        // Remote links are left out. With no local file the batch is empty: it copies nothing and
        // records no failure, but still leads to a notify.
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
      }
      drop->acceptProposedAction();
      queueDrop(paths);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

void DropInbox::workerLoop() {
  for (;;) {
    QStringList batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !drops_.empty(); });
      if (drops_.empty()) return;  // asked to stop, and every drop is copied
      batch = std::move(drops_.front());
      drops_.pop_front();
    }
    bool failed = false;
    // copyOne stands left of ||, so the files after a failed one are still copied.
    for (const QString& path : batch) failed = !copyOne(fs::path(path.toStdString())) || failed;
    {
      const std::lock_guard lock(mutex_);
      error_ = error_ || failed;
    }
    QMetaObject::invokeMethod(this, [this] { notify(); }, Qt::QueuedConnection);
  }
}

bool DropInbox::copyOne(const fs::path& source) {
  std::error_code code;
  if (folder_.empty() || !fs::is_regular_file(source, code)) return false;
  const std::uintmax_t size = fs::file_size(source, code);
  if (code || size > kLargestDrop) return false;
  const auto clock = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
  // The counter separates copies made in the same clock tick; the clock separates runs, as the
  // counter restarts at 1. With clock 5000 the third copy of a.txt becomes "5000-3-a.txt", written
  // first as ".5000-3-a.txt.part".
  const std::string name = std::to_string(clock) + "-" + std::to_string(++copied_) + "-" + source.filename().string();
  const fs::path part = folder_ / ("." + name + ".part");
  if (!fs::copy_file(source, part, fs::copy_options::none, code) || code) {
    fs::remove(part, code);
    return false;
  }
  // A rename within one folder shows the file under its listed name only once it is complete.
  fs::rename(part, folder_ / name, code);
  if (code) {
    fs::remove(part, code);
    return false;
  }
  return true;
}

void DropInbox::notify() {
  if (!ready_) return;
  bool failed = false;
  {
    // Released before listInbox, which locks the same non-recursive mutex and would otherwise
    // deadlock.
    const std::lock_guard lock(mutex_);
    failed = error_;
    error_ = false;
  }
  if (failed) [](QString) -> QCoro::Task<> { co_await channel().invoke(QStringLiteral("error"), QStringLiteral("read")); }({});
  const QStringList waiting = listInbox();
  if (!waiting.isEmpty()) {
    [](QStringList paths) -> QCoro::Task<> { co_await channel().invoke(QStringLiteral("paths"), paths); }(waiting);
  }
}

QStringList DropInbox::listInbox() {
  QStringList paths;
  if (folder_.empty()) return paths;
  const std::lock_guard lock(mutex_);
  std::error_code code;
  for (fs::directory_iterator entry(folder_, code), end; !code && entry != end; entry.increment(code)) {
    const std::string name = entry->path().filename().string();
    // A code of its own, so that an entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code kind;
    if (name.empty() || name.starts_with('.') || !fs::is_regular_file(entry->path(), kind)) continue;
    paths.push_back(utf8Path(entry->path()));
  }
  // notify has already cleared the flag when it lists, so this failure is reported by the next
  // notify.
  if (code) error_ = true;
  return paths;
}

QVariant DropInbox::acknowledge(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantList && arguments.typeId() != QMetaType::QStringList) return {};
  const fs::path inbox = folder_.lexically_normal();
  bool failed = false;
  const std::lock_guard lock(mutex_);
  for (const QVariant& item : arguments.toList()) {
    if (item.typeId() != QMetaType::QString || folder_.empty()) continue;
    // Normalizing resolves ".." before the parent is compared: "/inbox/../other/f" becomes
    // "/other/f" and is skipped.
    const fs::path path = fs::path(item.toString().toStdString()).lexically_normal();
    if (path.parent_path() != inbox) continue;
    std::error_code code;
    fs::remove(path, code);
    if (code && code != std::errc::no_such_file_or_directory) failed = true;
  }
  if (failed) throw ChannelError(QStringLiteral("receipt"), QStringLiteral("Could not acknowledge files"));
  return {};
}

QCoro::Task<QVariant> DropInbox::handleCall(QString method, QVariant arguments) {
  if (method == QLatin1String("pending")) {
    ready_ = true;
    const QStringList waiting = listInbox();
    // Queued, so it runs after this list is returned; it reports failures that notify held back
    // while ready_ was false.
    QMetaObject::invokeMethod(this, [this] { notify(); }, Qt::QueuedConnection);
    co_return waiting;
  }
  if (method == QLatin1String("acknowledge")) co_return acknowledge(arguments);
  co_return QVariant();  // not served, "selectedBooks" among them
}

}  // namespace voma
