#pragma once
// The app lock's key storage on Linux. Linux desktops have no key that asks the
// user before it opens, so the two halves are joined here: the user proves
// presence with the login password (PAM), and only then is the key in the Secret
// Service used to seal or open. A verification serves the one call it was asked
// for; nothing remembers it.
#include <memory>
#include <string>

#include "hardware_key_provider.h"
#include "login_check.h"
#include "password_prompt.h"
#include "secret_service_key.h"

namespace voma {

struct LinuxKeySettings {
  std::string pamService = "voma";
  std::string userName;  // the login user's name when empty
};

class LinuxHardwareKey : public HardwareKeyProvider {
 public:
  LinuxHardwareKey(LinuxKeySettings settings, std::shared_ptr<PasswordPrompt> prompt);

  bool available() override;
  HardwareKeyReply seal(const KeyBytes& plain) override;
  HardwareKeyReply open(const KeyBytes& packed) override;
  bool deleteKey() override;

 private:
  LinuxKeySettings settings_;
  std::shared_ptr<PasswordPrompt> prompt_;
  SecretServiceKey key_;
};

// The name of the user this process runs as; empty when it has none.
std::string loginUserName();

}  // namespace voma
