#pragma once
// The roles of the open book as the role list shows them: title, how many of the
// book's members hold the role (owners included) and the role's note.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class RoleListModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Rows {id, title, count, note}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  explicit RoleListModel(QObject* parent = nullptr);
  ~RoleListModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QVariantList rows() const { return rows_; }

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QVariantList rows_;
};

}  // namespace voma
