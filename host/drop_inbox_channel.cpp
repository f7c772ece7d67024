#include "drop_inbox_channel.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantList>

#include "domain/platform/method_channel.h"

namespace voma {
namespace {

const QString kChannel = QStringLiteral("voma/share");

std::filesystem::path toPath(const QString& text) {
#ifdef Q_OS_WIN
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString fromPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
  return QString::fromStdWString(path.native());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QVariantList pathTexts(const std::vector<std::filesystem::path>& paths) {
  QVariantList texts;
  for (const auto& path : paths) texts.append(fromPath(path));
  return texts;
}

std::vector<std::filesystem::path> localFiles(const QMimeData* data) {
  std::vector<std::filesystem::path> files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(toPath(url.toLocalFile()));
  }
  return files;
}

// Tells the application; what it answers, or fails with, changes nothing here.
QCoro::Task<> tellApplication(QString method, QVariant argument) {
  try {
    co_await MethodChannel(kChannel, ChannelSide::host).invoke(std::move(method), std::move(argument));
  } catch (const std::exception&) {
  }
}

}  // namespace

DropInboxChannel::DropInboxChannel(const std::filesystem::path& folder, QObject& window) : window_(window) {
  // The worker's news reaches the UI thread as a queued call. The destructor
  // joins the worker before this object goes, which drops calls still queued.
  inbox_ = std::make_unique<DropInbox>(
      folder, [this] { QMetaObject::invokeMethod(this, &DropInboxChannel::notify_, Qt::QueuedConnection); });
  MethodChannel(kChannel, ChannelSide::host).setHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
    if (method == QLatin1String("pending")) {
      ready_ = true;
      const QVariantList waiting = pathTexts(inbox_->list());
      // After the reply: a failure since the last report, and the waiting files again.
      QMetaObject::invokeMethod(this, &DropInboxChannel::notify_, Qt::QueuedConnection);
      co_return waiting;
    }
    if (method == QLatin1String("acknowledge")) co_return acknowledge_(arguments);
    co_return QVariant();
  });
  window_.installEventFilter(this);
}

DropInboxChannel::~DropInboxChannel() {
  window_.removeEventFilter(this);
  MethodChannel(kChannel, ChannelSide::host).setHandler({});
  inbox_.reset();  // copies what was dropped, then the worker ends
}

QVariant DropInboxChannel::acknowledge_(const QVariant& arguments) {
  if (arguments.typeId() != QMetaType::QVariantList) return QVariant();
  std::vector<std::filesystem::path> files;
  for (const QVariant& item : arguments.toList()) {
    if (item.typeId() == QMetaType::QString) files.push_back(toPath(item.toString()));
  }
  if (!inbox_->acknowledge(files)) {
    throw ChannelError(QStringLiteral("receipt"), QVariant(), QStringLiteral("Could not acknowledge files"));
  }
  return QVariant();
}

void DropInboxChannel::notify_() {
  if (!ready_) return;
  if (inbox_->takeError()) QCoro::connect(tellApplication(QStringLiteral("error"), QStringLiteral("read")), this, [] {});
  const QVariantList waiting = pathTexts(inbox_->list());
  if (!waiting.isEmpty()) QCoro::connect(tellApplication(QStringLiteral("paths"), waiting), this, [] {});
}

bool DropInboxChannel::eventFilter(QObject* watched, QEvent* event) {
  // Drops are taken also before the application first asks: the copies wait in
  // the inbox and are in the answer to its first "pending".
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (localFiles(drag->mimeData()).empty()) return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      auto files = localFiles(drop->mimeData());
      if (files.empty()) return false;
      inbox_->queueDrop(std::move(files));
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      return true;
    }
    default:
      return false;
  }
}

std::filesystem::path dropInboxFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return toPath(data + QStringLiteral("/VOMA/incoming-native"));
}

}  // namespace voma
