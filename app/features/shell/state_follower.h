#pragma once
// Lets a view model rebuild whenever the state it reads notifies a change, also
// after the scopes switch to another state. Unlike a scope of its own, it takes
// none of the state's one-time notices.
#include <QMetaObject>
#include <QObject>
#include <functional>

namespace voma {

class StateFollower : public QObject {
 public:
  // The callback runs on every notification and switch, not at construction.
  explicit StateFollower(std::function<void()> onChange, QObject* parent = nullptr);

 private:
  void follow();

  std::function<void()> onChange_;
  QMetaObject::Connection changed_;
  QMetaObject::Connection sync_;
};

}  // namespace voma
