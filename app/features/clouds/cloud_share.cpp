/*
 * Turns the cloud map held in cloud_ into a ticket text, a QR picture and the words shown beside
 * them. These are computed anew on each read, and a new cloud or language announces them through
 * the one `changed` signal. send encodes the picture, writes it, renames it and passes the path to
 * sender_; written_ remembers the path until the destructor deletes the file. sweepCloudPictures
 * works without that list and goes by the file name prefix.
 */
#include "features/clouds/cloud_share.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <chrono>
#include <stdexcept>

#include "domain/pairing/device_code.h"
#include "domain/platform/private_temp.h"
#include "features/clouds/saved_cloud_views.h"
#include "l10n/app_localizations.h"
#include "widgets/qr_codec.h"

namespace voma {
namespace {

// Ties send to sweepCloudPictures: a picture named without it would be passed over by the sweep.
constexpr std::string_view kPicturePrefix = "voma-cloud-";

void openWithSystem(const QString& path) {
  // openUrl reports failure by its return value; the exception turns that into the message send
  // shows.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) throw std::runtime_error("no viewer");
}

Bytes pngOf(const QImage& picture) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (picture.isNull() || !picture.save(&buffer, "PNG")) throw std::runtime_error("qr");
  return Bytes(png.begin(), png.end());
}

}  // namespace

QImage cloudQrPicture(const QString& ticketText) { return drawQr(ticketText, kCloudQrSide); }

void sweepCloudPictures(const std::filesystem::path& base) {
  std::error_code error;
  const std::filesystem::path dir = privateTempDirPath(base);
  // With the error code, a folder that does not exist gives an empty loop instead of an exception.
  // The match is by name alone, so the sweep belongs before a CloudShare on the same base has
  // pictures in use.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.path().filename().string().starts_with(kPicturePrefix)) std::filesystem::remove(entry.path(), error);
  }
}

CloudShare::CloudShare(QObject* parent) : QObject(parent), sender_(openWithSystem) {}

CloudShare::~CloudShare() { discardPictures(); }

void CloudShare::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

void CloudShare::setCloud(const QVariantMap& cloud) {
  cloud_ = cloud;
  emit changed();
}

QString CloudShare::ticketText() const {
  const SavedCloud cloud = cloudOfMap(cloud_);
  if (cloud.url.empty()) return {};
  return QString::fromStdString(CloudTicket{cloud.name, cloud.url, cloud.pin, cloud.token, cloud.cloudId}.payload());
}

QString CloudShare::title() const { return cloudRowTitle(lookupAppLocalizations(localeName_), cloudOfMap(cloud_)); }

QString CloudShare::host() const { return cloudRowSubtitle(cloudOfMap(cloud_)); }

QString CloudShare::explanation() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  // Looks at the same token that ticketText puts in the ticket, so the words match what the code
  // hands over.
  if (!cloudOfMap(cloud_).token.empty()) {
    return t.pick(
        "The other person scans this code to add the cloud. The code includes the create token, so they can open a "
        "ledger slot on that server.",
        "Другой человек сканирует этот код, чтобы добавить облако. В коде есть токен создания, поэтому он сможет "
        "открыть место для книги на этом сервере.",
        "对方扫描此码即可添加云端。此码包含建账令牌，对方可以在该服务器上开设账本。");
  }
  return t.pick("The other person scans this code to add the cloud, then waits for an invite in Join ledger.",
                "Другой человек сканирует этот код, чтобы добавить облако, а затем ждёт приглашения в «Присоединиться к "
                "книге».",
                "对方扫描此码添加云端，然后在“加入账本”中等待邀请。");
}

void CloudShare::send() {
  if (sending_) return;
  sending_ = true;
  emit changed();
  try {
    // Microseconds since the epoch keep the names of successive pictures apart.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::filesystem::path random = writePrivateTempFile(".png", pngOf(cloudQrPicture(ticketText())), tempBase_);
    // The name says what it is; the random one it was created under is never guessed.
    const std::filesystem::path named = random.parent_path() / (std::string(kPicturePrefix) + std::to_string(micros) + ".png");
    std::filesystem::rename(random, named);
    // Listed before the sender runs, so the picture is still deleted later when the sender throws.
    written_.push_back(named);
    sender_(QString::fromStdString(named.string()));
  } catch (const std::exception&) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    emit shortMessage(t.pick("Couldn't send the QR code", "Не удалось отправить QR-код", "无法发送二维码"));
  }
  // Reached after a caught failure too; if sending_ stayed true, the check at the top would block
  // each later send.
  sending_ = false;
  emit changed();
}

void CloudShare::copy() {
  QGuiApplication::clipboard()->setText(ticketText());
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  emit shortMessage(t.pick("Copied", "Скопировано", "已复制"));
}

void CloudShare::discardPictures() {
  for (const std::filesystem::path& path : written_) {
    // A file that cannot be deleted is passed over, so the remaining ones still go.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  written_.clear();
}

}  // namespace voma
