#pragma once
// What the "Me" page shows and changes: the profile's name and avatar, the theme,
// the language override and the on/off of AI bookkeeping and the app lock, read
// again whenever the state notifies. Every change goes through the state.
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

namespace voma {

class StateFollower;

class MePageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QColor color READ color NOTIFY changed)
  // "light", "dark" or "system".
  Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
  // "zh", "en", "ru", or "system" for no override or any other language.
  Q_PROPERTY(QString language READ language NOTIFY changed)
  // The stored override as it is, or "system": the option the language dialog marks.
  Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
  Q_PROPERTY(bool aiOn READ aiOn NOTIFY changed)
  Q_PROPERTY(bool lockOn READ lockOn NOTIFY changed)
  // One {icon, color, selected} per avatar in the offered order.
  Q_PROPERTY(QVariantList avatars READ avatars NOTIFY changed)

 public:
  explicit MePageModel(QObject* parent = nullptr);
  ~MePageModel() override;

  QString name() const { return name_; }
  QString icon() const { return icon_; }
  QColor color() const { return color_; }
  QString themeMode() const { return themeMode_; }
  QString language() const { return language_; }
  QString languageCode() const { return languageCode_; }
  bool aiOn() const { return aiOn_; }
  bool lockOn() const { return lockOn_; }
  QVariantList avatars() const { return avatars_; }

  // The language choice a stored override shows as.
  static QString languageChoice(const std::optional<std::string>& override);

  // A name blank after trimming leaves the stored one.
  Q_INVOKABLE void rename(const QString& name);
  Q_INVOKABLE void pickAvatar(const QString& icon, const QColor& color);
  Q_INVOKABLE void setTheme(const QString& mode);
  // "system" removes the override; another code is stored as the language.
  Q_INVOKABLE void setLanguage(const QString& code);

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString name_;
  QString icon_ = QStringLiteral("user");
  QColor color_{0xff1b4d3e};
  QString themeMode_ = QStringLiteral("system");
  QString language_ = QStringLiteral("system");
  QString languageCode_ = QStringLiteral("system");
  bool aiOn_ = false;
  bool lockOn_ = false;
  QVariantList avatars_;
};

}  // namespace voma
