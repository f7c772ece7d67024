#pragma once
// Coroutines that outlive their owner. The owner holds a Lifetime and ends it first
// thing in its destructor; a coroutine takes a LifeWatch before its first suspension
// and calls check() after each co_await. Once the owner has ended, check() throws
// OwnerGone: the coroutine and every coroutine awaiting it unwind without touching
// the owner, and whoever started the work drops the exception quietly.
#include <memory>

namespace voma {

// Deliberately not a std::exception: handlers of ordinary failures, which often
// touch the owner, must never catch it. Only catch (...) sees it.
struct OwnerGone {};

class LifeWatch {
 public:
  bool alive() const { return *alive_; }
  void check() const {
    if (!*alive_) throw OwnerGone();
  }

 private:
  friend class Lifetime;
  explicit LifeWatch(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
  std::shared_ptr<const bool> alive_;
};

class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { end(); }

  void end() { *alive_ = false; }
  LifeWatch watch() const { return LifeWatch(alive_); }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace voma
