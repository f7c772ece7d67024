#pragma once
// Saving a cloud from a typed form or a scanned ticket: the address and pin are
// checked, the server must answer over that pin, its cloud id is read, and the
// state saves the cloud. A save that would repoint books in use at another pin
// asks first (`asked`) and goes on only once `confirmPinChange` agrees. One save
// runs at a time; `busy` says one does.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "state/transfer/saved_cloud_rules.h"

namespace voma {

class ReachClock;

class CloudConnect : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit CloudConnect(QObject* parent = nullptr);

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  bool busy() const { return busy_; }
  // Tests let the probe's time pass at once.
  void setReachClock(ReachClock* clock) { clock_ = clock; }

  // The form's fields as typed.
  Q_INVOKABLE void saveTyped(const QString& name, const QString& address, const QString& pin, const QString& token);
  // A scanned, pictured or pasted text; `notTicket` when it is no cloud ticket.
  Q_INVOKABLE void saveTicket(const QString& text);
  Q_INVOKABLE void confirmPinChange();
  Q_INVOKABLE void declinePinChange();

 signals:
  void changed();
  void notTicket();
  // The question to show before books follow a new pin.
  void asked(const QString& question);
  void saved(const QVariantMap& cloud);
  void failed(const QString& text);

 private:
  struct Attempt {
    SavedCloudInput input;
    std::string ticketCloudId;  // only for a scanned ticket
  };
  void reach(Attempt attempt);
  void store(SavedCloudInput input);
  void finish();
  QString refusal() const;

  QString localeName_ = QStringLiteral("en");
  bool busy_ = false;
  bool fromTicket_ = false;
  std::optional<SavedCloudInput> waiting_;
  ReachClock* clock_ = nullptr;
};

}  // namespace voma
