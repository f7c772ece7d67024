#pragma once
// Lets a view model rebuild whenever the state it reads notifies a change, also
// after the scopes switch to another state. Unlike a scope of its own, it takes
// none of the state's one-time notices. A follower of the sync pulse alone skips
// the state's other notifications, for views that show only sync status.
#include <QMetaObject>
#include <QObject>
#include <functional>

namespace voma {

class StateFollower : public QObject {
 public:
  enum class Pulses { every, syncOnly };
  // The callback runs on every notification (or sync pulse) and switch, not at construction.
  explicit StateFollower(std::function<void()> onChange, QObject* parent = nullptr);
  StateFollower(Pulses pulses, std::function<void()> onChange, QObject* parent = nullptr);

 private:
  void follow();

  Pulses pulses_ = Pulses::every;
  std::function<void()> onChange_;
  QMetaObject::Connection changed_;
  QMetaObject::Connection sync_;
};

}  // namespace voma
