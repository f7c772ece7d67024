#include "domain/common/json_read.h"

#include <cmath>
#include <limits>

namespace voma {
namespace {

[[noreturn]] void typeError(std::string_view key, std::string_view expected) {
  throw RecordTypeError(std::string(key) + " must be " + std::string(expected));
}

// Clamps a real to the 64-bit range after truncating it toward zero.
std::int64_t truncateToInt64(double value) {
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

const Json* presentValue(const Json& obj, std::string_view key) {
  if (!obj.is_object()) throw RecordTypeError("a record must be a JSON object");
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::string> readOptionalText(const Json& obj, std::string_view key) {
  const Json* value = presentValue(obj, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) typeError(key, "text");
  return value->get<std::string>();
}

std::string readText(const Json& obj, std::string_view key, std::string_view fallback) {
  auto text = readOptionalText(obj, key);
  return text ? std::move(*text) : std::string(fallback);
}

std::optional<std::int64_t> readOptionalInt(const Json& obj, std::string_view key) {
  const Json* value = presentValue(obj, key);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw RecordRangeError(std::string(key) + " is beyond 64 bits");
    }
    return static_cast<std::int64_t>(number);
  }
  if (!value->is_number_integer()) typeError(key, "an integer");
  return value->get<std::int64_t>();
}

std::int64_t readInt(const Json& obj, std::string_view key, std::int64_t fallback) {
  return readOptionalInt(obj, key).value_or(fallback);
}

std::optional<double> readOptionalReal(const Json& obj, std::string_view key) {
  const Json* value = presentValue(obj, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) typeError(key, "a number");
  return value->get<double>();
}

double readReal(const Json& obj, std::string_view key, double fallback) {
  return readOptionalReal(obj, key).value_or(fallback);
}

bool readBool(const Json& obj, std::string_view key, bool fallback) {
  const Json* value = presentValue(obj, key);
  if (!value) return fallback;
  if (!value->is_boolean()) typeError(key, "a boolean");
  return value->get<bool>();
}

std::string textForm(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::optional<std::int64_t> truncatedNumber(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(number > max ? max : number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return truncateToInt64(value.get<double>());
  return std::nullopt;
}

std::optional<std::size_t> nameIndex(const Json* value, const std::string_view* names, std::size_t count) {
  if (!value || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i] == text) return i;
  }
  return std::nullopt;
}

std::int64_t syncAtFromJson(const Json* value) {
  if (!value) return 0;
  return truncatedNumber(*value).value_or(0);
}

TimePoint dateTimeFromJson(const Json* value) {
  const auto millis = value ? truncatedNumber(*value) : std::nullopt;
  if (!millis) throw RecordFormatError("time must be unix millis");
  if (*millis > kMaxTimeMillis || *millis < -kMaxTimeMillis) {
    throw RecordRangeError("time is outside the representable range");
  }
  return Clock::fromMillis(*millis);
}

std::int64_t dateTimeToJson(TimePoint instant) { return Clock::toMillis(instant); }

}  // namespace voma
