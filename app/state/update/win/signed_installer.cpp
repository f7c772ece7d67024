/*
 * Holds the installer file open without write or delete sharing, has WinVerifyTrust judge its
 * Authenticode signature, compares the signer's display name with the expected publisher, and only
 * then creates the process. The file handle lives until the function returns, so the checks and
 * the start see the same content. Every refusal comes back as a text, and an empty result means
 * the process was created.
 */
#include "signed_installer.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <vector>

namespace voma::win {
namespace {

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) CloseHandle(handle);
  }
};

// Verifies the signature chain; on success the state data stays open for the
// signer look-up and is closed by the caller.
bool verifyTrust(const std::wstring& installer, WINTRUST_DATA& data, WINTRUST_FILE_INFO& file, GUID& action) {
  file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = installer.c_str();
  data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation is checked for the whole chain, but the cache-only flag below keeps this from
  // fetching anything over the network.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  return WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data) == ERROR_SUCCESS;
}

// Needed after a failed verification as well as a good one, because WinVerifyTrust keeps state
// data until it is called with the close action. Pointers taken from that state, such as those in
// signerName, are invalid afterwards.
void closeTrust(WINTRUST_DATA& data, GUID& action) {
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
}

std::wstring signerName(const WINTRUST_DATA& data) {
  CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
  if (!provider) return {};
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
  if (!signer || !signer->pChainContext || signer->csCertChain == 0) return {};
  const CERT_CONTEXT* certificate = signer->pasCertChain[0].pCert;
  if (!certificate) return {};
  const DWORD length = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  // The length counts the terminating null, so 1 means the certificate has no such name.
  if (length <= 1) return {};
  std::vector<wchar_t> name(length);
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), length);
  return std::wstring(name.data());
}

std::optional<std::string> checkSignature(const std::wstring& installer, const std::wstring& publisher) {
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_DATA data;
  WINTRUST_FILE_INFO file;
  if (!verifyTrust(installer, data, file, action)) {
    closeTrust(data, action);
    return "Update installer is not validly signed";
  }
  const std::wstring signer = signerName(data);
  closeTrust(data, action);
  // An empty publisher is refused outright, since signerName also returns an empty text when it
  // finds no signer and the two would match.
  if (publisher.empty() || signer != publisher) return "Update installer is not signed by the expected publisher";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> startSignedInstaller(const std::wstring& installer, const std::wstring& arguments,
                                                const std::wstring& publisher) {
  // Others may read it (the signature check and the start do), nobody may change it.
  const HandleCloser held{CreateFileW(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (held.handle == INVALID_HANDLE_VALUE) return "Update installer could not be opened";
  if (auto failure = checkSignature(installer, publisher)) return failure;

  // The quoted path comes first because a program expects its own name as the first argument, and
  // the quotes keep a path with spaces in one piece. CreateProcessW may write into this buffer, so
  // it must be a mutable string.
  std::wstring commandLine = L"\"" + installer + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(installer.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process)) {
    return "Update installer could not be started";
  }
  // Closing these handles does not stop the installer; it only gives up this process's references
  // to it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

}  // namespace voma::win
