// The hardware key on Windows: one persisted per-user RSA key "voma_app_key" in
// the TPM's key storage provider, created by the first seal with a strong-protection
// prompt, sealing with RSA-OAEP over SHA-256. Handles are opened per call and
// freed before the answer; the only lasting state is the key itself.
#include <windows.h>
#include <ncrypt.h>

#include "hardware_key_provider.h"
#include "hardware_key_status.h"

namespace voma {
namespace {

constexpr const wchar_t* kKeyName = L"voma_app_key";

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

// Opens the key, creating it when missing and asked to; the error otherwise.
SECURITY_STATUS openKey(NCRYPT_PROV_HANDLE provider, Key& key, bool create) {
  const SECURITY_STATUS opened = NCryptOpenKey(provider, &key.handle, kKeyName, 0, 0);
  if (opened == ERROR_SUCCESS) return ERROR_SUCCESS;
  key.handle = 0;
  if (opened != NTE_BAD_KEYSET || !create) return opened;
  const SECURITY_STATUS created = NCryptCreatePersistedKey(provider, &key.handle, NCRYPT_RSA_ALGORITHM, kKeyName, 0, 0);
  if (created != ERROR_SUCCESS) {
    key.handle = 0;
    return created;
  }
  setProperties(key.handle);
  const SECURITY_STATUS finalized = NCryptFinalizeKey(key.handle, 0);
  if (finalized != ERROR_SUCCESS) {
    NCryptDeleteKey(key.handle, 0);  // frees the handle
    key.handle = 0;
  }
  return finalized;
}

// A seal makes the key on first use; an open never does, since no key it could
// make would open an older seal.
template <class Operation>
HardwareKeyReply run(Operation operation, const KeyBytes& input, KeyOperation kind) {
  Provider provider;
  if (provider.handle == 0) return {"unavailable", {}};
  Key key;
  const SECURITY_STATUS opened = openKey(provider.handle, key, kind == KeyOperation::seal);
  if (opened == NTE_BAD_KEYSET && kind == KeyOperation::open) return {"invalidated", {}};
  if (opened != ERROR_SUCCESS) return {"unavailable", {}};
  BCRYPT_OAEP_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM, nullptr, 0};
  auto* in = const_cast<PBYTE>(input.data());
  const DWORD inLength = static_cast<DWORD>(input.size());
  DWORD size = 0;
  SECURITY_STATUS status = operation(key.handle, in, inLength, &padding, nullptr, 0, &size, NCRYPT_PAD_OAEP_FLAG);
  if (status != ERROR_SUCCESS) return {hardwareKeyStatusWord(static_cast<std::uint32_t>(status), kind), {}};
  KeyBytes output(size);
  status = operation(key.handle, in, inLength, &padding, output.data(), size, &size, NCRYPT_PAD_OAEP_FLAG);
  if (status != ERROR_SUCCESS) return {hardwareKeyStatusWord(static_cast<std::uint32_t>(status), kind), {}};
  output.resize(size);
  return {"ok", std::move(output)};
}

class TpmHardwareKey : public HardwareKeyProvider {
 public:
  bool available() override { return Provider().handle != 0; }
  HardwareKeyReply seal(const KeyBytes& plain) override { return run(NCryptEncrypt, plain, KeyOperation::seal); }
  HardwareKeyReply open(const KeyBytes& packed) override { return run(NCryptDecrypt, packed, KeyOperation::open); }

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
