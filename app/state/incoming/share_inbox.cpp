/*
 * Passes file listings from the host channel to the callbacks set by listen. They arrive in two
 * ways, as the reply to poll and as "paths" calls to handle, and both go through pathsOf, which
 * keeps just the non-empty texts. Nothing here filters repeats, so the callback may see a path
 * more than once. stop clears the callbacks, which is why they are tested before use.
 */
#include "state/incoming/share_inbox.h"

#include "domain/platform/method_channel.h"
#include "domain/common/lifetime.h"

namespace voma {
namespace {

// The channel's encoding of a list of texts.
QVariant listOf(const QStringList& paths) {
  QVariantList list;
  for (const QString& path : paths) list.push_back(path);
  return list;
}

const MethodChannel& channel() {
  static const MethodChannel share(QStringLiteral("voma/share"));
  return share;
}

}  // namespace

ShareInbox& ShareInbox::instance() {
  static ShareInbox* inbox = new ShareInbox();  // lives as long as the process
  return *inbox;
}

QStringList ShareInbox::pathsOf(const QVariant& value) {
  QStringList paths;
  if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) return paths;
  for (const QVariant& item : value.toList()) {
    if (item.typeId() == QMetaType::QString && !item.toString().isEmpty()) paths.push_back(item.toString());
  }
  return paths;
}

void ShareInbox::listen(std::function<void(QStringList)> onPaths, std::function<void()> onError) {
  onPaths_ = std::move(onPaths);
  onError_ = std::move(onError);
  channel().setHandler([this](QString method, QVariant arguments) { return handle(std::move(method), std::move(arguments)); });
  // The handler is set first, so a listing sent while the poll is under way is still received. The
  // inbox is a parameter because a coroutine keeps its parameters in its frame, while a capture
  // would die with the temporary lambda.
  [](ShareInbox* inbox) -> QCoro::Task<> { co_await inbox->poll(); }(this);
}

void ShareInbox::stop() {
  onPaths_ = nullptr;
  onError_ = nullptr;
  channel().setHandler(nullptr);
}

QCoro::Task<QVariant> ShareInbox::handle(QString method, QVariant arguments) {
  if (method == QLatin1String("paths")) {
    const QStringList paths = pathsOf(arguments);
    if (!paths.isEmpty() && onPaths_) onPaths_(paths);
  } else if (method == QLatin1String("receiving")) {
    // An argument that is not a boolean counts as not receiving.
    setReceiving(arguments.typeId() == QMetaType::Bool && arguments.toBool());
  } else if (method == QLatin1String("error")) {
    if (onError_) onError_();
  }
  co_return QVariant();
}

QCoro::Task<> ShareInbox::poll() {
  QVariant reply;
  try {
    reply = co_await channel().invoke(QStringLiteral("pending"));
  } catch (...) {
    if (onError_) onError_();
    co_return;
  }
  if (!reply.isValid()) co_return;  // a host that does not serve it
  if (reply.typeId() != QMetaType::QVariantList && reply.typeId() != QMetaType::QStringList) {
    if (onError_) onError_();
    co_return;
  }
  const QStringList paths = pathsOf(reply);
  // stop may have run during the await, so the callback is tested here and not before it.
  if (!paths.isEmpty() && onPaths_) onPaths_(paths);
}

QCoro::Task<> ShareInbox::acknowledge(QStringList paths) {
  if (paths.isEmpty()) co_return;
  co_await channel().invoke(QStringLiteral("acknowledge"), listOf(paths));
}

QCoro::Task<std::map<QString, QString>> ShareInbox::selectedBooks(QStringList paths) {
  const QVariant reply = co_await channel().invoke(QStringLiteral("selectedBooks"), listOf(paths));
  std::map<QString, QString> books;
  // A reply that is no map gives an empty result; entries whose value is no text are left out one
  // by one.
  if (reply.typeId() != QMetaType::QVariantMap) co_return books;
  const QVariantMap map = reply.toMap();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it.value().typeId() == QMetaType::QString) books[it.key()] = it.value().toString();
  }
  co_return books;
}

void ShareInbox::setPendingCount(int count) {
  if (count == pendingCount_) return;
  pendingCount_ = count;
  emit pendingCountChanged();
}

void ShareInbox::setReceiving(bool on) {
  if (on == receiving_) return;
  receiving_ = on;
  emit receivingChanged();
}

}  // namespace voma
