#pragma once
// Every test that talks to a loopback sync server fails when a request it caused
// is off the wire's form, unless the test sends such requests on purpose.
#include <gtest/gtest.h>

#include "domain/sync/testing/loopback_sync_server.h"

namespace voma::test {

inline bool failTestsOnWireFaults() {
  watchWireFaults([](const std::string& what) { ADD_FAILURE() << "a request off the wire's form: " << what; });
  return true;
}

}  // namespace voma::test
