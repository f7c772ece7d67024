#pragma once
// The AI settings page and a service's own page as the screens read them, again
// whenever the state notifies; every change goes through the state. The service
// page reads and writes the service's key in the secure store only, and never
// shows or logs it beyond its own hidden field.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "domain/ai/ai_settings.h"

namespace voma {

class StateFollower;
struct AppLocalizations;

class AiSettingsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  // The active service's label and model, or "" when none is active.
  Q_PROPERTY(QString activeText READ activeText NOTIFY changed)
  Q_PROPERTY(bool canPick READ canPick NOTIFY changed)
  // {vendor, label, state ("none", "ready", "inUse")} for qwen, gemini and gpt.
  Q_PROPERTY(QVariantList vendors READ vendors NOTIFY changed)
  // {vendor, label, current} for each ready service.
  Q_PROPERTY(QVariantList pickRows READ pickRows NOTIFY changed)

 public:
  explicit AiSettingsModel(QObject* parent = nullptr);
  ~AiSettingsModel() override;

  bool enabled() const;
  QString activeText() const;
  bool canPick() const;
  QVariantList vendors() const;
  QVariantList pickRows() const;

  Q_INVOKABLE void setEnabled(bool on);
  Q_INVOKABLE void setActive(const QString& vendor);
  Q_INVOKABLE QString vendorLabel(const QString& vendor) const;

 signals:
  void changed();

 private:
  const AppLocalizations& texts() const;

  QString localeName_ = QStringLiteral("en");
  std::unique_ptr<StateFollower> follower_;
};

class AiProviderModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)
  Q_PROPERTY(QString vendor READ vendor WRITE setVendor NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString model READ model NOTIFY changed)
  Q_PROPERTY(QStringList models READ models NOTIFY changed)
  Q_PROPERTY(QString endpoint READ endpoint NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool testing READ testing NOTIFY changed)

 public:
  explicit AiProviderModel(QObject* parent = nullptr);
  ~AiProviderModel() override;

  QString vendor() const { return QString::fromUtf8(aiVendorName(vendor_).data()); }
  void setVendor(const QString& name);
  QString label() const;
  QString model() const;
  QStringList models() const;
  QString endpoint() const;
  bool loaded() const { return loaded_; }
  bool testing() const { return testing_; }

  // Reads the stored key; `keyLoaded` hands it to the page's hidden field.
  Q_INVOKABLE void load();
  // A new key not yet saved is stored, and the service must pass the test again.
  Q_INVOKABLE void saveKey(const QString& key);
  Q_INVOKABLE void saveEndpoint(const QString& endpoint);
  Q_INVOKABLE void chooseModel(const QString& model);
  // The connection test with the key in the field.
  Q_INVOKABLE void test(const QString& key);
  Q_INVOKABLE void clear();

 signals:
  void changed();
  void keyLoaded(const QString& key);
  void message(const QString& text);
  void cleared();

 private:
  const AppLocalizations& texts() const;
  void failed(const std::exception& failure);

  QString localeName_ = QStringLiteral("en");
  AiVendor vendor_ = AiVendor::qwen;
  bool loaded_ = false;
  bool testing_ = false;
  std::optional<std::string> lastSavedKey_;
  std::unique_ptr<StateFollower> follower_;
};

}  // namespace voma
