#pragma once
// Application versions of the form major.minor.patch+build ("1.1.5+51"): four
// decimal numbers of any length, compared as numbers without ever overflowing.
#include <string>
#include <string_view>

namespace voma {

bool isAppVersion(std::string_view version);

// -1, 0 or 1 as a is older than, the same as or newer than b; throws
// UpdateFailure("Invalid app version") when either is not of the form.
int compareAppVersions(std::string_view a, std::string_view b);

// The text before the first "+", or the whole text when there is none.
std::string displayAppVersion(std::string_view version);

}  // namespace voma
