// This platform has no key storage the host could seal with: the hardware key is
// never available, and there is never a key to delete.
#include "hardware_key_provider.h"

namespace voma {
namespace {

class NoHardwareKey : public HardwareKeyProvider {
 public:
  bool available() override { return false; }
  HardwareKeyReply seal(const KeyBytes&) override { return {"unavailable", {}}; }
  HardwareKeyReply open(const KeyBytes&) override { return {"unavailable", {}}; }
  bool deleteKey() override { return true; }
};

}  // namespace

std::unique_ptr<HardwareKeyProvider> platformHardwareKeyProvider() { return std::make_unique<NoHardwareKey>(); }

}  // namespace voma
