#pragma once
// A ledger model over a loaded book that this device's member owns. The test
// program's one application must be a GUI one: other tests show windows.
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {

template <class Model>
class OwnedBookModelFixture : public RealWindowFixture<LedgerFixture> {
 protected:
  void SetUp() override {
    RealWindowFixture<LedgerFixture>::SetUp();
    withBook();
    asOwner();
    model.setState(state.get());
  }
  void TearDown() override {
    model.setState(nullptr);
    RealWindowFixture<LedgerFixture>::TearDown();
  }

  Model model;
};

}  // namespace voma::tests
