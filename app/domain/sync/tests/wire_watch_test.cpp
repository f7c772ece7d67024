/*
 * Installs the wire-fault handler during static initialisation, before the tests run.
 */
#include "domain/sync/tests/wire_watch.h"

namespace {

const bool kWatching = voma::test::failTestsOnWireFaults();

}  // namespace
