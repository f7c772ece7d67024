#pragma once
// The status word the application reads for an error of the key storage. Plain
// C++ so that it is checked on every platform, not only where the TPM lives.
#include <cstdint>
#include <string>

namespace voma {

enum class KeyOperation { seal, open };

// The word for a failed seal or open with this error code (an NTSTATUS-style
// HRESULT or a Win32 error). Only a real lockout says "lockout": the application
// may wipe its books on one, so a device that is merely not ready is
// "unavailable". An open whose key is missing or cannot decrypt the bytes says
// "invalidated": the seal belongs to a key that is gone.
std::string hardwareKeyStatusWord(std::uint32_t code, KeyOperation operation);

}  // namespace voma
