#pragma once
// Runs every step of a cleanup, keeping the failures for one report at the end:
// a step that fails does not keep the next ones from running.
#include <QCoro/QCoroTask>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace voma {

// The message of a caught failure.
inline std::string exceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

class CleanupFailures {
 public:
  template <class Awaitable>
  QCoro::Task<> step(const char* what, Awaitable work) {
    std::exception_ptr error;
    try {
      co_await std::move(work);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) texts_.push_back(std::string(what) + ": " + exceptionText(error));
  }
  void add(const std::string& text) { texts_.push_back(text); }
  bool any() const { return !texts_.empty(); }
  std::string joined() const {
    std::string all;
    for (const std::string& text : texts_) all += (all.empty() ? "" : "; ") + text;
    return all;
  }

 private:
  std::vector<std::string> texts_;
};

}  // namespace voma
