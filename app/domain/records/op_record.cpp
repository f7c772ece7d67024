#include "domain/records/op_record.h"

#include "domain/common/integer_text.h"
#include "domain/common/json_read.h"

namespace voma {
namespace {

// The lenient time of a change record: an integer is milliseconds, a text of
// digits is read as one, and anything else is the epoch.
TimePoint readRecordTime(const Json& obj) {
  const auto it = obj.find("at");
  std::optional<std::int64_t> millis;
  if (it != obj.end()) {
    if (it->is_number_integer()) {
      // An integer too large for 64 bits is certainly beyond the range of times.
      millis = truncatedNumber(*it);
    } else if (it->is_string()) {
      millis = parseIntegerText(it->get_ref<const std::string&>(), IntegerDigits::decimal);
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

std::vector<OpRecord> opRecordsFromJson(const Json& value) {
  std::vector<OpRecord> records;
  if (!value.is_array()) return records;
  for (const Json& element : value) {
    if (element.is_object()) records.push_back(OpRecord::fromJson(element));
  }
  return records;
}

}  // namespace voma
