/*
 * Wraps a parsed tree in JsonTreeView and hands it to the shared field rules, so the handling of
 * missing, null and mistyped values is not restated here. The number readers with a fallback build
 * on their optional forms.
 */
#include "domain/common/json_read.h"

namespace voma {

const Json* presentValue(const Json& obj, std::string_view key) {
  const auto value = presentField(JsonTreeView(obj), key);
  // The address is that of the node inside obj, not of the local view, so it holds as long as obj
  // is neither changed nor destroyed.
  return value ? &value->json() : nullptr;
}

std::optional<std::string> readOptionalText(const Json& obj, std::string_view key) {
  return optionalTextField(JsonTreeView(obj), key);
}

std::string readText(const Json& obj, std::string_view key, std::string_view fallback) {
  return textField(JsonTreeView(obj), key, fallback);
}

std::optional<std::int64_t> readOptionalInt(const Json& obj, std::string_view key) {
  return optionalIntField(JsonTreeView(obj), key);
}

std::int64_t readInt(const Json& obj, std::string_view key, std::int64_t fallback) {
  // The fallback covers only an absent value; a type error still passes through.
  return readOptionalInt(obj, key).value_or(fallback);
}

std::optional<double> readOptionalReal(const Json& obj, std::string_view key) {
  return optionalRealField(JsonTreeView(obj), key);
}

double readReal(const Json& obj, std::string_view key, double fallback) {
  return readOptionalReal(obj, key).value_or(fallback);
}

bool readBool(const Json& obj, std::string_view key, bool fallback) {
  return boolField(JsonTreeView(obj), key, fallback);
}

std::string textForm(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::optional<std::int64_t> truncatedNumber(const Json& value) { return truncatedNumberOf(JsonTreeView(value)); }

std::optional<std::size_t> nameIndex(const Json* value, const std::string_view* names, std::size_t count) {
  // nullptr, which presentValue gives for a missing key or null, becomes an absent view here.
  return nameIndexOf(value ? std::optional(JsonTreeView(*value)) : std::nullopt, names, count);
}

std::int64_t syncAtFromJson(const Json* value) {
  return syncAtOf(value ? std::optional(JsonTreeView(*value)) : std::nullopt);
}

TimePoint dateTimeFromJson(const Json* value) {
  return dateTimeOf(value ? std::optional(JsonTreeView(*value)) : std::nullopt);
}

std::int64_t dateTimeToJson(TimePoint instant) { return Clock::toMillis(instant); }

}  // namespace voma
