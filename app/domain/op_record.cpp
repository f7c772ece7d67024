/*
 * Converts change records between JSON and OpRecord. Reading goes field by field through shared
 * helpers, except for the time, which has its own lenient reader: an unusable value becomes the
 * epoch, while a number beyond the supported range throws. The list reader skips elements that are
 * not objects and lets errors from the others pass to its caller.
 */
#include "domain/op_record.h"

#include <charconv>

#include "domain/json_read.h"

namespace voma {
namespace {

// An optional sign and digits, white space around them ignored.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  text = text.substr(first, last - first + 1);
  bool negative = false;
  // The sign is taken off by hand because std::from_chars accepts neither "+" nor, for an unsigned
  // type, "-".
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Rejects a lone sign and a doubled one such as "+-5".
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Digits have to reach the end of the text, so "12a" is refused, as is a number too large for 64
  // bits.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    // INT64_MIN has a magnitude one above INT64_MAX, so it cannot be made by negating a positive
    // value and is returned directly.
    return magnitude == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// The lenient time of a change record: an integer is milliseconds, a text of
// digits is read as one, and anything else is the epoch.
TimePoint readRecordTime(const Json& obj) {
  const auto it = obj.find("at");
  std::optional<std::int64_t> millis;
  if (it != obj.end()) {
    // Parsed JSON text holds every non-negative integer as unsigned.
    if (it->is_number_unsigned()) {
      const auto magnitude = it->get<std::uint64_t>();
      // Compared while still unsigned: a magnitude above INT64_MAX would turn negative in the
      // cast.
      if (magnitude > static_cast<std::uint64_t>(kMaxTimeMillis)) {
        throw RecordRangeError("at is outside the representable range");
      }
      millis = static_cast<std::int64_t>(magnitude);
    } else if (it->is_number_integer()) {
      millis = it->get<std::int64_t>();
    } else if (it->is_string()) {
      // A text whose number does not fit 64 bits yields nothing here and so becomes the epoch; one
      // that fits but exceeds the time limit throws below.
      millis = parseInteger(it->get_ref<const std::string&>());
    }
  }
  const std::int64_t value = millis.value_or(0);
  if (value > kMaxTimeMillis || value < -kMaxTimeMillis) {
    throw RecordRangeError("at is outside the representable range");
  }
  return Clock::fromMillis(value);
}

}  // namespace

OpRecord OpRecord::fromJson(const Json& obj) {
  OpRecord record;
  record.fromCurrency = readOptionalText(obj, "fromCurrency");
  record.toCurrency = readOptionalText(obj, "toCurrency");
  record.id = readText(obj, "id");
  record.at = readRecordTime(obj);
  record.actorId = readText(obj, "actorId");
  record.deviceId = readOptionalText(obj, "deviceId");
  record.scope = readText(obj, "scope");
  record.action = readText(obj, "action");
  record.txType = readOptionalText(obj, "txType");
  record.fromCents = readOptionalInt(obj, "fromCents");
  record.toCents = readOptionalInt(obj, "toCents");
  record.text = readOptionalText(obj, "text");
  record.subjectId = readOptionalText(obj, "subjectId");
  return record;
}

// The optional fields go through two different helpers, so moving a field from one group to the
// other can change the JSON that readers receive.
Json OpRecord::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["at"] = dateTimeToJson(at);
  obj["actorId"] = actorId;
  obj["scope"] = scope;
  obj["action"] = action;
  putNullable(obj, "txType", txType);
  putNullable(obj, "fromCents", fromCents);
  putNullable(obj, "toCents", toCents);
  putNullable(obj, "text", text);
  putNullable(obj, "subjectId", subjectId);
  putIfPresent(obj, "deviceId", deviceId);
  putIfPresent(obj, "fromCurrency", fromCurrency);
  putIfPresent(obj, "toCurrency", toCurrency);
  return obj;
}

// A value that is not an array gives an empty list. A time out of range in one record throws and
// ends the whole read, including the records already collected.
std::vector<OpRecord> opRecordsFromJson(const Json& value) {
  std::vector<OpRecord> records;
  if (!value.is_array()) return records;
  for (const Json& element : value) {
    if (element.is_object()) records.push_back(OpRecord::fromJson(element));
  }
  return records;
}

}  // namespace voma
