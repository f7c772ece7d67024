/*
 * Translates between hardware status values and their words through one table that both directions
 * search.
 */
#include "domain/platform/hardware_auth.h"

#include <array>
#include <utility>

namespace voma {
namespace {

// A status added to the enum needs a row here and a larger array size; without the row its text
// would read as unavailable.
constexpr std::array<std::pair<HardwareAuth, std::string_view>, 9> kNames{{
    {HardwareAuth::ok, "ok"},
    {HardwareAuth::cancel, "cancel"},
    {HardwareAuth::failed, "failed"},
    {HardwareAuth::lockout, "lockout"},
    {HardwareAuth::blocked, "blocked"},
    {HardwareAuth::cooldown, "cooldown"},
    {HardwareAuth::invalidated, "invalidated"},
    {HardwareAuth::sensor, "sensor"},
    {HardwareAuth::unavailable, "unavailable"},
}};

}  // namespace

// The match is exact, so "OK" or an empty word ends as unavailable.
HardwareAuth hardwareAuthFromWord(std::string_view word) {
  for (const auto& [status, name] : kNames) {
    if (name == word) return status;
  }
  return HardwareAuth::unavailable;
}

std::string hardwareAuthText(HardwareAuth status) {
  for (const auto& [value, name] : kNames) {
    if (value == status) return "HardwareAuth." + std::string(name);
  }
  return "HardwareAuth.unavailable";
}

}  // namespace voma
