#pragma once
// The app lock's key on Linux: 32 random bytes in an item of its own in the
// user's Secret Service (the keyring that also holds the vault's keys). Every
// call opens its own connection and blocks, so it runs on the key worker.
// Plain C++ over libsecret: GLib's headers stay out of the Qt files.
#include <string>
#include <vector>

namespace voma {

class SecretServiceKey {
 public:
  enum class Outcome { found, missing, unreachable };
  struct Read {
    Outcome outcome = Outcome::unreachable;
    std::vector<unsigned char> key;  // wiped by the caller
  };

  bool reachable() const;
  // A stored value of the wrong size reads as missing: nothing it sealed opens.
  Read read() const;
  // The stored key, or a new one stored first.
  Read readOrCreate() const;
  // True when the item is gone or never was.
  bool remove() const;
};

}  // namespace voma
