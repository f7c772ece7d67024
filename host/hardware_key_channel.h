#pragma once
// The host's side of "voma/hardware_key": answers the application's calls with
// the provider's key. Status replies are {status, attempts: 0}; a seal adds
// packed, an open adds bytes, both base64. No call answers with an error; a
// method it does not serve gets the empty answer without touching the key.
// The key storage runs on a worker of its own, one call at a time: it may wait for
// the user's verification and for the system's key services, and the UI thread
// never waits for either.
#include <memory>

#include "hardware_key_provider.h"

namespace voma {

void installHardwareKeyChannel(std::shared_ptr<HardwareKeyProvider> provider);

// Stops serving the channel and waits for the call in progress, so that the
// worker is joined before the program ends.
void removeHardwareKeyChannel();

}  // namespace voma
