/*
 * Splits a command line with the shell's own parser and converts each piece after the first on its
 * own, so one bad argument doesn't lose the others.
 */
#include "host_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace voma {

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // The length with the terminator; strict, so that invalid UTF-16 fails here.
  const int withTerminator = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (withTerminator <= 1) return {};
  std::string utf8(static_cast<size_t>(withTerminator - 1), '\0');
  // The explicit length leaves the terminator out, so the output fits: U+8D26 measures 4 bytes
  // above, and 3 are written here.
  const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(std::wcslen(text)),
                                          utf8.data(), withTerminator - 1, nullptr, nullptr);
  if (written <= 0) return {};
  utf8.resize(static_cast<size_t>(written));
  return utf8;
}

std::vector<std::string> ArgumentsOf(const wchar_t* commandLine) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(commandLine, &count);
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(split[i]));
  // One call frees the array and its strings together, so it must follow the conversions.
  LocalFree(split);
  return arguments;
}

std::vector<std::string> HostArguments() { return ArgumentsOf(GetCommandLineW()); }

}  // namespace voma
