#pragma once
// One running program per user. The first start holds the lock for as long as
// this object lives; a later start finds it held and, when asked to, wakes the
// running one, whose window then comes to the front.
#include <QString>

#include <functional>
#include <memory>

namespace voma {

class SingleInstance {
 public:
  enum class Status {
    holder,  // this process holds the lock
    other,   // another process of this user holds it
    failed,  // the lock could not be set up
  };

  // wake: ask the running instance to come forward when one is found.
  SingleInstance(const QString& applicationId, bool wake);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Status status() const;

  // Called on the UI thread each time a later start asks this one to come forward.
  void onActivation(std::function<void()> activate);

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

}  // namespace voma
