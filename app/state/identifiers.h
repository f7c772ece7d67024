#pragma once
// The shapes of the ids this installation mints: local ids ("tx-105", or
// "tx-106-d0123456789abcdef" once the device id is known) and book ids
// ("book-k3x9q-d0123456789abcdef").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// "d" followed by at least 8 hexadecimal digits, in either case.
bool isDeviceId(std::string_view id);

// An optional sign, then decimal digits or "0x" and hexadecimal digits, with
// surrounding blanks ignored; nothing when the text is no such literal or too large.
std::optional<std::int64_t> parseIntegerLiteral(std::string_view text);

// The number of an id: its second "-"-separated field read as an integer literal.
std::optional<std::int64_t> idNumber(std::string_view id);

// Raises `above` to one more than the id's number, when it has one that can be raised.
void liftOverIdNumber(std::int64_t& above, std::string_view id);

// prefix-number, with "-deviceId" when deviceId is a device id.
std::string localId(std::string_view prefix, std::int64_t number, std::string_view deviceId);

// Five characters of [a-z0-9] drawn without bias from a source of random bytes,
// redrawn while they would read as an integer literal.
std::string drawBookIdCharacters(const std::function<std::uint8_t()>& randomByte);

}  // namespace voma
