#pragma once
// The saved clouds of this device as the list page shows them, rebuilt whenever
// the state changes, and their removal: a cloud that a book or an unfinished
// upload uses stays, and `refused` says so.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class SavedCloudsList : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Rows {id, title, subtitle, canCreate, inUse}, in the list's order.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  explicit SavedCloudsList(QObject* parent = nullptr);
  ~SavedCloudsList() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QVariantList rows() const { return rows_; }

  Q_INVOKABLE void remove(const QString& id);

 signals:
  void changed();
  void refused(const QString& text);

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QVariantList rows_;
};

}  // namespace voma
