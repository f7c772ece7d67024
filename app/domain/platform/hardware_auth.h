#pragma once
// The outcome of a call to the computer's hardware key, chosen by the status word
// the host answers with.
#include <string>
#include <string_view>

namespace voma {

enum class HardwareAuth { ok, cancel, failed, lockout, blocked, cooldown, invalidated, sensor, unavailable };

// Any word not in the table, or none, is unavailable.
HardwareAuth hardwareAuthFromWord(std::string_view word);
// "HardwareAuth." and the value's name.
std::string hardwareAuthText(HardwareAuth status);

}  // namespace voma
