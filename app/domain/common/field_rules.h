#pragma once
// The leniency rules of record fields (see json_read.h), written once over any view
// of a parsed JSON value, so that the tree reader and the row reader that parses
// vault rows straight into records apply the very same rules.
//
// A view V offers: kind(); integer() for JsonKind::integer; bigUnsigned() for an
// integer above the signed 64-bit range; real() for any number; boolean(); text();
// find(key), the value under key (null included; the last one when a key repeats)
// or nothing; and forEach(fn), calling fn with a view of each element of a list.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/clock.h"
#include "domain/common/record_errors.h"

namespace voma {

enum class JsonKind { null, boolean, integer, bigUnsigned, real, text, list, object, other };

// The largest distance from the epoch that a record time may have.
inline constexpr std::int64_t kMaxTimeMillis = 8'640'000'000'000'000;

[[noreturn]] inline void fieldTypeError(std::string_view key, std::string_view expected) {
  throw RecordTypeError(std::string(key) + " must be " + std::string(expected));
}

// Clamps a real to the 64-bit range after truncating it toward zero.
inline std::int64_t truncateToInt64(double value) {
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

// The value under key, or nothing when the key is missing or holds null.
// Fails with a type error when obj is not an object.
template <class V>
std::optional<V> presentField(const V& obj, std::string_view key) {
  if (obj.kind() != JsonKind::object) throw RecordTypeError("a record must be a JSON object");
  std::optional<V> value = obj.find(key);
  if (!value || value->kind() == JsonKind::null) return std::nullopt;
  return value;
}

// The text under key as the view holds it, or nothing when the key is missing or
// holds null; fails when the value is not text.
template <class V>
std::optional<std::string_view> presentText(const V& obj, std::string_view key) {
  const auto value = presentField(obj, key);
  if (!value) return std::nullopt;
  if (value->kind() != JsonKind::text) fieldTypeError(key, "text");
  return value->text();
}

template <class V>
std::optional<std::string> optionalTextField(const V& obj, std::string_view key) {
  const auto text = presentText(obj, key);
  if (!text) return std::nullopt;
  return std::string(*text);
}

template <class V>
std::string textField(const V& obj, std::string_view key, std::string_view fallback = {}) {
  return std::string(presentText(obj, key).value_or(fallback));
}

// textField and optionalTextField written straight into a record's own string: a
// record read from a large book spares a string made and moved for every field.
template <class V>
void assignTextField(const V& obj, std::string_view key, std::string& out, std::string_view fallback = {}) {
  out.assign(presentText(obj, key).value_or(fallback));
}

template <class V>
void assignOptionalTextField(const V& obj, std::string_view key, std::optional<std::string>& out) {
  const auto text = presentText(obj, key);
  if (!text) {
    out.reset();
  } else if (out) {
    out->assign(*text);
  } else {
    out.emplace(*text);
  }
}

// An integer; a real is not one, even 12.0.
template <class V>
std::optional<std::int64_t> optionalIntField(const V& obj, std::string_view key) {
  const auto value = presentField(obj, key);
  if (!value) return std::nullopt;
  if (value->kind() == JsonKind::bigUnsigned) throw RecordRangeError(std::string(key) + " is beyond 64 bits");
  if (value->kind() != JsonKind::integer) fieldTypeError(key, "an integer");
  return value->integer();
}

template <class V>
bool isNumber(const V& value) {
  const JsonKind kind = value.kind();
  return kind == JsonKind::integer || kind == JsonKind::bigUnsigned || kind == JsonKind::real;
}

// Any JSON number, held as a real.
template <class V>
std::optional<double> optionalRealField(const V& obj, std::string_view key) {
  const auto value = presentField(obj, key);
  if (!value) return std::nullopt;
  if (!isNumber(*value)) fieldTypeError(key, "a number");
  return value->real();
}

template <class V>
bool boolField(const V& obj, std::string_view key, bool fallback = false) {
  const auto value = presentField(obj, key);
  if (!value) return fallback;
  if (value->kind() != JsonKind::boolean) fieldTypeError(key, "a boolean");
  return value->boolean();
}

// Any JSON number truncated toward zero and clamped to 64 bits; nothing for other values.
template <class V>
std::optional<std::int64_t> truncatedNumberOf(const V& value) {
  switch (value.kind()) {
    case JsonKind::integer: return value.integer();
    case JsonKind::bigUnsigned: return std::numeric_limits<std::int64_t>::max();
    case JsonKind::real: return truncateToInt64(value.real());
    default: return std::nullopt;
  }
}

// The index of the name that equals the value exactly; nothing for any other value.
template <class V>
std::optional<std::size_t> nameIndexOf(const std::optional<V>& value, const std::string_view* names,
                                       std::size_t count) {
  if (!value || value->kind() != JsonKind::text) return std::nullopt;
  const std::string_view text = value->text();
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i] == text) return i;
  }
  return std::nullopt;
}

template <class E, std::size_t N, class V>
E enumField(const V& obj, std::string_view key, const std::array<std::string_view, N>& names, E fallback) {
  const auto index = nameIndexOf(presentField(obj, key), names.data(), N);
  return index ? static_cast<E>(*index) : fallback;
}

// The sync stamp: any number truncated toward zero; anything else is 0. Never fails.
template <class V>
std::int64_t syncAtOf(const std::optional<V>& value) {
  if (!value) return 0;
  return truncatedNumberOf(*value).value_or(0);
}

// A record time: milliseconds since the epoch (reals truncated toward zero).
template <class V>
TimePoint dateTimeOf(const std::optional<V>& value) {
  const auto millis = value ? truncatedNumberOf(*value) : std::nullopt;
  if (!millis) throw RecordFormatError("time must be unix millis");
  if (*millis > kMaxTimeMillis || *millis < -kMaxTimeMillis) {
    throw RecordRangeError("time is outside the representable range");
  }
  return Clock::fromMillis(*millis);
}

// A list of sub-records: missing or null gives an empty list, a non-list fails,
// and only the elements that are JSON objects are read, in order.
template <class T, class V, class ReadOne>
std::vector<T> objectListField(const V& obj, std::string_view key, ReadOne readOne) {
  std::vector<T> items;
  const auto value = presentField(obj, key);
  if (!value) return items;
  if (value->kind() != JsonKind::list) throw RecordTypeError(std::string(key) + " must be a list");
  value->forEach([&](const V& element) {
    if (element.kind() == JsonKind::object) items.push_back(readOne(element));
  });
  return items;
}

}  // namespace voma
