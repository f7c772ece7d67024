#pragma once
// The Qt application the state's tests run their event loops in, made once per process.
#include <QCoreApplication>

namespace voma::tests {

inline void ensureStateTestApp() {
  static int argc = 1;
  static char name[] = "state_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

}  // namespace voma::tests
