/*
 * Converts change records to and from JSON. Reading wraps the parsed tree in a JsonTreeView and
 * leaves the field work to opRecordOf and opRecordsOf, while writing is spelled out here, so a new
 * field needs both places.
 */
#include "domain/records/op_record.h"

#include "domain/common/json_read.h"
#include "domain/records/tx_fields.h"

namespace voma {

OpRecord OpRecord::fromJson(const Json& obj) { return opRecordOf(JsonTreeView(obj)); }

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
  // The device and currency keys are left out altogether when they have no value.
  putIfPresent(obj, "deviceId", deviceId);
  putIfPresent(obj, "fromCurrency", fromCurrency);
  putIfPresent(obj, "toCurrency", toCurrency);
  return obj;
}

std::vector<OpRecord> opRecordsFromJson(const Json& value) { return opRecordsOf(JsonTreeView(value)); }

}  // namespace voma
