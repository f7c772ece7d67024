#pragma once
// What the host's hardware-key channel needs of the computer's key storage: one
// persisted key that seals and opens short byte strings and can be deleted.
// Plain C++ so that the platform implementations need no Qt.
#include <memory>
#include <string>
#include <vector>

namespace voma {

using KeyBytes = std::vector<unsigned char>;

struct HardwareKeyReply {
  std::string status;  // "ok", or the failure's status word
  KeyBytes bytes;      // the sealed or opened bytes when ok
};

class HardwareKeyProvider {
 public:
  virtual ~HardwareKeyProvider() = default;
  // Whether the key storage can be opened.
  virtual bool available() = 0;
  // Creates the key on first use.
  virtual HardwareKeyReply seal(const KeyBytes& plain) = 0;
  // Never creates the key: with none, or with bytes the key cannot open, the
  // answer is "invalidated".
  virtual HardwareKeyReply open(const KeyBytes& packed) = 0;
  // True when the key was deleted or did not exist.
  virtual bool deleteKey() = 0;
};

// The key storage of this platform.
std::unique_ptr<HardwareKeyProvider> platformHardwareKeyProvider();

}  // namespace voma
