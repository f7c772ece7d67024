#pragma once
// A state fixture for the application's test program, whose other tests draw
// windows: the application every test of the program shares must be a GUI one.
#include <QGuiApplication>

#include "state/tests/state_fixture.h"

namespace voma::tests {

class GuiStateFixture : public StateFixture {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }
};

}  // namespace voma::tests
