#pragma once
// Readers shared by every record. The rules: a missing key or JSON null gives the
// field's default; a value of another JSON type fails the whole read with a type
// error (a real is not an integer, even 12.0); enumerations are read by exact name
// and fall back to their default; lists of sub-records keep only JSON objects.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/clock.h"
#include "domain/common/field_rules.h"
#include "domain/common/json.h"
#include "domain/common/json_tree_view.h"
#include "domain/common/record_errors.h"

namespace voma {

// The value under key, or nullptr when the key is missing or holds null.
// Fails with a type error when obj is not an object.
const Json* presentValue(const Json& obj, std::string_view key);

std::string readText(const Json& obj, std::string_view key, std::string_view fallback = {});
std::optional<std::string> readOptionalText(const Json& obj, std::string_view key);
std::int64_t readInt(const Json& obj, std::string_view key, std::int64_t fallback = 0);
std::optional<std::int64_t> readOptionalInt(const Json& obj, std::string_view key);
// Any JSON number, held as a real.
double readReal(const Json& obj, std::string_view key, double fallback = 0);
std::optional<double> readOptionalReal(const Json& obj, std::string_view key);
bool readBool(const Json& obj, std::string_view key, bool fallback = false);
// The text form of any value: a text as it is, anything else as written in JSON
// (a number becomes its decimal text).
std::string textForm(const Json& value);

// Any JSON number truncated toward zero and clamped to 64 bits; nothing for other values.
std::optional<std::int64_t> truncatedNumber(const Json& value);

// The index of the name that equals the value exactly; nothing for any other value.
std::optional<std::size_t> nameIndex(const Json* value, const std::string_view* names, std::size_t count);

template <class E, std::size_t N>
E readEnum(const Json& obj, std::string_view key, const std::array<std::string_view, N>& names, E fallback) {
  const auto index = nameIndex(presentValue(obj, key), names.data(), N);
  return index ? static_cast<E>(*index) : fallback;
}

// Diagnostic text of an enumeration value: "TxType.transfer".
template <class E, std::size_t N>
std::string enumText(std::string_view enumName, const std::array<std::string_view, N>& names, E value) {
  return std::string(enumName) + "." + std::string(names.at(static_cast<std::size_t>(value)));
}

// A list of sub-records: missing or null gives an empty list, a non-list fails,
// and only the elements that are JSON objects are read, in order.
template <class T, class ReadOne>
std::vector<T> readObjectList(const Json& obj, std::string_view key, ReadOne readOne) {
  return objectListField<T>(JsonTreeView(obj), key, [&](const JsonTreeView& element) { return readOne(element.json()); });
}

// The sync stamp: any number truncated toward zero; anything else is 0. Never fails.
std::int64_t syncAtFromJson(const Json* value);
// A record time: milliseconds since the epoch (reals truncated toward zero).
// Fails with "time must be unix millis" for a non-number and a range error
// beyond ±8,640,000,000,000,000 ms.
TimePoint dateTimeFromJson(const Json* value);
// The written form of a record time: milliseconds, rounded toward minus infinity.
std::int64_t dateTimeToJson(TimePoint instant);

// Puts an optional value under key, as JSON null when absent.
template <class T>
void putNullable(Json& obj, const char* key, const std::optional<T>& value) {
  if (value) {
    obj[key] = *value;
  } else {
    obj[key] = nullptr;
  }
}

// Puts an optional value under key only when present.
template <class T>
void putIfPresent(Json& obj, const char* key, const std::optional<T>& value) {
  if (value) obj[key] = *value;
}

}  // namespace voma
