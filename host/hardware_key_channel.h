#pragma once
// The host's side of "voma/hardware_key": answers the application's calls with
// the provider's key. Status replies are {status, attempts: 0}; a seal adds
// packed, an open adds bytes, both base64. No call answers with an error; a
// method it does not serve gets the empty answer without touching the key.
#include <memory>

#include "hardware_key_provider.h"

namespace voma {

void installHardwareKeyChannel(std::shared_ptr<HardwareKeyProvider> provider);

}  // namespace voma
