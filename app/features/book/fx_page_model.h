#pragma once
// What the exchange-rate page shows and does for the open book: where its rates
// come from (fetched automatically or paused on the stored ones), the rate
// service's status, the manual rates, and the switch, key check and fetch behind
// its taps. The key goes only to the secure store, through the state.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class FxPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
  Q_PROPERTY(QString modeLabel READ modeLabel NOTIFY changed)
  Q_PROPERTY(QString dataUpdated READ dataUpdated NOTIFY changed)
  // "ok", "error" or empty.
  Q_PROPERTY(QString providerStatus READ providerStatus NOTIFY changed)
  Q_PROPERTY(QString providerLabel READ providerLabel NOTIFY changed)
  Q_PROPERTY(QString providerSubtitle READ providerSubtitle NOTIFY changed)
  // Rows {code, name, subtitle}, codes in alphabetical order.
  Q_PROPERTY(QVariantList manualRates READ manualRates NOTIFY changed)
  Q_PROPERTY(bool pulling READ pulling NOTIFY changed)

 public:
  explicit FxPageModel(QObject* parent = nullptr);
  ~FxPageModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  bool automatic() const { return automatic_; }
  QString modeLabel() const;
  QString dataUpdated() const { return dataUpdated_; }
  QString providerStatus() const { return providerStatus_; }
  QString providerLabel() const { return providerLabel_; }
  QString providerSubtitle() const { return providerSubtitle_; }
  QVariantList manualRates() const { return manualRates_; }
  bool pulling() const { return pulling_; }

  // Reads the service's status kept on this device; the page calls it once drawn.
  Q_INVOKABLE void loadStatus();
  // The mode the sheet answered; the current mode, or any pick while switching, does nothing.
  Q_INVOKABLE void pickMode(bool automatic);
  // Asks for the key dialog with the stored key.
  Q_INVOKABLE void configureProvider();
  // Stores the key and fetches with it; `connectEnded` tells how it went.
  Q_INVOKABLE void connectKey(const QString& text);
  // The key dialog went without a working key: a pending switch is dropped.
  Q_INVOKABLE void keyDialogClosed() { pullAfterKey_ = false; }
  Q_INVOKABLE void clearManual(const QString& code);

 signals:
  void changed();
  void keyDialogWanted(const QString& storedKey);
  // error: empty when the key works.
  void connectEnded(const QString& error);
  // A short message for the bottom of the window.
  void shortMessage(const QString& text);

 private:
  void rebuild();
  void pull();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  bool automatic_ = false;
  QString dataUpdated_;
  QString providerStatus_;
  QString providerLabel_;
  QString providerSubtitle_;
  QVariantList manualRates_;
  bool pulling_ = false;
  bool pullAfterKey_ = false;
};

}  // namespace voma
