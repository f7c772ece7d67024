#pragma once
// Whether the shell offers the app lock after the first book: only while the lock
// is off, and not while a book joined by invite is still in its first pull, whose
// progress the user is waiting for.
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class LockWizardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool wanted READ wanted NOTIFY changed)

 public:
  explicit LockWizardModel(QObject* parent = nullptr);
  ~LockWizardModel() override;

  bool wanted() const { return wanted_; }

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  bool wanted_ = false;
};

}  // namespace voma
