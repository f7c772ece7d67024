// The hardware key on Windows: one persisted per-user RSA key "voma_app_key" in
// the TPM's key storage provider, created on first use with a strong-protection
// prompt, sealing with RSA-OAEP over SHA-256. Handles are opened per call and
// freed before the answer; the only lasting state is the key itself.
#include <windows.h>
#include <ncrypt.h>

#include "hardware_key_provider.h"

namespace voma {
namespace {

constexpr const wchar_t* kKeyName = L"voma_app_key";
constexpr SECURITY_STATUS kLockedOut = static_cast<SECURITY_STATUS>(0x8009802F);

std::string statusWord(SECURITY_STATUS code) {
  switch (code) {
    case static_cast<SECURITY_STATUS>(ERROR_CANCELLED):
    case NTE_USER_CANCELLED:
      return "cancel";
    case NTE_DEVICE_NOT_READY:
    case kLockedOut:
      return "lockout";
    case NTE_PERM:
    case NTE_BAD_KEYSET:
      return "failed";
    default:
      return "unavailable";
  }
}

struct Provider {
  NCRYPT_PROV_HANDLE handle = 0;
  Provider() {
    if (NCryptOpenStorageProvider(&handle, MS_PLATFORM_CRYPTO_PROVIDER, 0) != ERROR_SUCCESS) handle = 0;
  }
  ~Provider() {
    if (handle != 0) NCryptFreeObject(handle);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
};

struct Key {
  NCRYPT_KEY_HANDLE handle = 0;
  ~Key() {
    if (handle != 0) NCryptFreeObject(handle);
  }
};

void setProperties(NCRYPT_KEY_HANDLE key) {
  DWORD length = 2048;
  NCryptSetProperty(key, NCRYPT_LENGTH_PROPERTY, reinterpret_cast<PBYTE>(&length), sizeof(length), 0);
  DWORD exportPolicy = 0;
  NCryptSetProperty(key, NCRYPT_EXPORT_POLICY_PROPERTY, reinterpret_cast<PBYTE>(&exportPolicy), sizeof(exportPolicy),
                    0);
  NCRYPT_UI_POLICY policy{};
  policy.dwVersion = 1;
  policy.dwFlags = NCRYPT_UI_FORCE_HIGH_PROTECTION_FLAG;
  policy.pszCreationTitle = L"\u521B\u5EFA\u52A0\u5BC6\u5BC6\u94A5";
  policy.pszFriendlyName = L"Voma VOMA";
  policy.pszDescription = L"\u9A8C\u8BC1\u8EAB\u4EFD";
  NCryptSetProperty(key, NCRYPT_UI_POLICY_PROPERTY, reinterpret_cast<PBYTE>(&policy), sizeof(policy), 0);
}

// Opens the key, creating it when missing; false when there is none to use.
bool openOrCreate(NCRYPT_PROV_HANDLE provider, Key& key) {
  const SECURITY_STATUS opened = NCryptOpenKey(provider, &key.handle, kKeyName, 0, 0);
  if (opened == ERROR_SUCCESS) return true;
  key.handle = 0;
  if (opened != NTE_BAD_KEYSET) return false;
  if (NCryptCreatePersistedKey(provider, &key.handle, NCRYPT_RSA_ALGORITHM, kKeyName, 0, 0) != ERROR_SUCCESS) {
    key.handle = 0;
    return false;
  }
  setProperties(key.handle);
  if (NCryptFinalizeKey(key.handle, 0) != ERROR_SUCCESS) {
    NCryptDeleteKey(key.handle, 0);  // frees the handle
    key.handle = 0;
    return false;
  }
  return true;
}

template <class Operation>
HardwareKeyReply run(Operation operation, const KeyBytes& input) {
  Provider provider;
  if (provider.handle == 0) return {"unavailable", {}};
  Key key;
  if (!openOrCreate(provider.handle, key)) return {"unavailable", {}};
  BCRYPT_OAEP_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM, nullptr, 0};
  auto* in = const_cast<PBYTE>(input.data());
  const DWORD inLength = static_cast<DWORD>(input.size());
  DWORD size = 0;
  SECURITY_STATUS status = operation(key.handle, in, inLength, &padding, nullptr, 0, &size, NCRYPT_PAD_OAEP_FLAG);
  if (status != ERROR_SUCCESS) return {statusWord(status), {}};
  KeyBytes output(size);
  status = operation(key.handle, in, inLength, &padding, output.data(), size, &size, NCRYPT_PAD_OAEP_FLAG);
  if (status != ERROR_SUCCESS) return {statusWord(status), {}};
  output.resize(size);
  return {"ok", std::move(output)};
}

class TpmHardwareKey : public HardwareKeyProvider {
 public:
  bool available() override { return Provider().handle != 0; }
  HardwareKeyReply seal(const KeyBytes& plain) override { return run(NCryptEncrypt, plain); }
  HardwareKeyReply open(const KeyBytes& packed) override { return run(NCryptDecrypt, packed); }

  bool deleteKey() override {
    Provider provider;
    if (provider.handle == 0) return false;
    Key key;
    const SECURITY_STATUS opened = NCryptOpenKey(provider.handle, &key.handle, kKeyName, 0, 0);
    if (opened != ERROR_SUCCESS) {
      key.handle = 0;
      return opened == NTE_BAD_KEYSET;
    }
    const SECURITY_STATUS deleted = NCryptDeleteKey(key.handle, 0);
    if (deleted == ERROR_SUCCESS) key.handle = 0;  // the delete released the handle
    return deleted == ERROR_SUCCESS || deleted == NTE_BAD_KEYSET;
  }
};

}  // namespace

std::unique_ptr<HardwareKeyProvider> platformHardwareKeyProvider() { return std::make_unique<TpmHardwareKey>(); }

}  // namespace voma
