#pragma once
// A stand-in for the hardware key, for tests and screenshots only: its key is a
// random AES key in a file. It is used only when the environment variable
// VOMA_TEST_HARDWARE_KEY_FILE names that file; VOMA_TEST_HARDWARE_KEY_STATUS may
// name a status word ("cancel", "lockout" …) that every seal and open answers.
#include <filesystem>
#include <optional>

#include "hardware_key_provider.h"

namespace voma {

class SoftwareHardwareKey : public HardwareKeyProvider {
 public:
  explicit SoftwareHardwareKey(std::filesystem::path keyFile, std::string forcedStatus = {});

  bool available() override { return true; }
  HardwareKeyReply seal(const KeyBytes& plain) override;
  HardwareKeyReply open(const KeyBytes& packed) override;
  bool deleteKey() override;

 private:
  std::optional<KeyBytes> readKey_() const;

  std::filesystem::path keyFile_;
  std::string forcedStatus_;
};

// The software key when the environment asks for it, else the platform's.
std::unique_ptr<HardwareKeyProvider> hardwareKeyProviderForThisRun();

}  // namespace voma
