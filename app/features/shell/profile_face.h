#pragma once
// The local profile as the rail shows it: name, icon key and colour, read again
// whenever the state notifies.
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class ProfileFace : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QColor color READ color NOTIFY changed)

 public:
  explicit ProfileFace(QObject* parent = nullptr);
  ~ProfileFace() override;

  QString name() const { return name_; }
  QString icon() const { return icon_; }
  QColor color() const { return color_; }

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString name_;
  QString icon_ = QStringLiteral("user");
  QColor color_{0xff1b4d3e};
};

}  // namespace voma
