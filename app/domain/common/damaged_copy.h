#pragma once
// A damaged file is kept aside before anything replaces it, so that the user (or
// support) can still recover what it held.
#include <filesystem>

namespace voma {

// Copies the file to "<name>.damaged-<UTC time>" beside it ("-2", "-3", … are
// added when that name is taken): an earlier copy is never overwritten. Returns
// the copy's path; throws std::filesystem::filesystem_error when no copy was made.
std::filesystem::path keepDamagedCopy(const std::filesystem::path& file);

}  // namespace voma
