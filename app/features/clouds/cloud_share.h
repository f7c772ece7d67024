#pragma once
// A saved cloud handed to another device: its ticket as text and as a QR picture.
// The ticket may carry the creation token, so the picture is written only into
// this user's private temporary folder, readable by the owner alone; it goes when
// the page closes, and pictures left by a crash go at the next start.
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <functional>
#include <vector>

#include "domain/platform/private_temp.h"

namespace voma {

inline constexpr int kCloudQrSide = 640;

// The ticket text's QR code as a 640 × 640 picture.
QImage cloudQrPicture(const QString& ticketText);
// Removes the ticket pictures in the private folder below base.
void sweepCloudPictures(const std::filesystem::path& base = privateTempBase());

class CloudShare : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QVariantMap cloud READ cloud WRITE setCloud NOTIFY changed)
  Q_PROPERTY(QString ticketText READ ticketText NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString host READ host NOTIFY changed)
  Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)

 public:
  // Hands the written picture on; throws when it cannot. By default the system
  // opens it, from where the user sends or saves it.
  using Sender = std::function<void(const QString& path)>;

  explicit CloudShare(QObject* parent = nullptr);
  ~CloudShare() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QVariantMap cloud() const { return cloud_; }
  void setCloud(const QVariantMap& cloud);
  QString ticketText() const;
  QString title() const;
  QString host() const;
  QString explanation() const;
  bool sending() const { return sending_; }

  void setSender(Sender sender) { sender_ = std::move(sender); }
  void setTempBase(std::filesystem::path base) { tempBase_ = std::move(base); }
  const std::vector<std::filesystem::path>& written() const { return written_; }

  Q_INVOKABLE void send();
  Q_INVOKABLE void copy();

 signals:
  void changed();
  void shortMessage(const QString& text);

 private:
  void discardPictures();

  QString localeName_ = QStringLiteral("en");
  QVariantMap cloud_;
  bool sending_ = false;
  Sender sender_;
  std::filesystem::path tempBase_ = privateTempBase();
  std::vector<std::filesystem::path> written_;
};

}  // namespace voma
