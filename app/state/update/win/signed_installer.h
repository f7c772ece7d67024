#pragma once
// Starting a downloaded installer on Windows only when it carries a valid
// Authenticode signature of the expected publisher. Plain Win32 without Qt, so it
// can be compile-checked with the MinGW cross compiler.
#include <optional>
#include <string>

namespace voma::win {

// Holds the file open against writes and deletion from the signature check to the
// start, so the file checked is the file started. Gives the failure's text, or
// none once the installer runs (detached).
std::optional<std::string> startSignedInstaller(const std::wstring& installer, const std::wstring& arguments,
                                                const std::wstring& publisher);

}  // namespace voma::win
