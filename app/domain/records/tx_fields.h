#pragma once
// How a transaction, its attachment references and its change records are read from
// any JSON view (field_rules.h): the one definition behind Tx::fromJson and the row
// reader that parses vault rows straight into transactions.
#include <optional>

#include "domain/common/field_rules.h"
#include "domain/common/integer_text.h"
#include "domain/records/op_record.h"
#include "domain/records/tx.h"

namespace voma {

// The lenient time of a change record: an integer is milliseconds, a text of
// digits is read as one, and anything else is the epoch.
template <class V>
TimePoint opRecordTimeOf(const V& obj) {
  const std::optional<V> value = obj.find("at");
  std::optional<std::int64_t> millis;
  if (value) {
    if (value->kind() == JsonKind::integer || value->kind() == JsonKind::bigUnsigned) {
      // An integer too large for 64 bits is certainly beyond the range of times.
      millis = truncatedNumberOf(*value);
    } else if (value->kind() == JsonKind::text) {
      millis = parseIntegerText(value->text(), IntegerDigits::decimal);
    }
  }
  const std::int64_t at = millis.value_or(0);
  if (at > kMaxTimeMillis || at < -kMaxTimeMillis) throw RecordRangeError("at is outside the representable range");
  return Clock::fromMillis(at);
}

// Reads a change record into record, which starts as made by default.
template <class V>
void readOpRecord(const V& obj, OpRecord& record) {
  assignOptionalTextField(obj, "fromCurrency", record.fromCurrency);
  assignOptionalTextField(obj, "toCurrency", record.toCurrency);
  assignTextField(obj, "id", record.id);
  record.at = opRecordTimeOf(obj);
  assignTextField(obj, "actorId", record.actorId);
  assignOptionalTextField(obj, "deviceId", record.deviceId);
  assignTextField(obj, "scope", record.scope);
  assignTextField(obj, "action", record.action);
  assignOptionalTextField(obj, "txType", record.txType);
  record.fromCents = optionalIntField(obj, "fromCents");
  record.toCents = optionalIntField(obj, "toCents");
  assignOptionalTextField(obj, "text", record.text);
  assignOptionalTextField(obj, "subjectId", record.subjectId);
}

template <class V>
OpRecord opRecordOf(const V& obj) {
  OpRecord record;
  readOpRecord(obj, record);
  return record;
}

// The object elements of a list, each read as a change record in its place, room
// for them made once; anything but a list gives no records. A failing element fails
// the whole list.
template <class V>
std::vector<OpRecord> opRecordsOf(const V& value) {
  std::vector<OpRecord> records;
  if (value.kind() != JsonKind::list) return records;
  std::size_t objects = 0;
  value.forEach([&](const V& element) { objects += element.kind() == JsonKind::object ? 1 : 0; });
  records.reserve(objects);
  value.forEach([&](const V& element) {
    if (element.kind() == JsonKind::object) readOpRecord(element, records.emplace_back());
  });
  return records;
}

template <class V>
TxFile txFileOf(const V& obj) {
  TxFile file;
  assignTextField(obj, "id", file.id);
  assignTextField(obj, "name", file.name);
  const auto size = presentField(obj, "size");
  file.size = size ? truncatedNumberOf(*size).value_or(0) : 0;
  assignTextField(obj, "mime", file.mime, "application/octet-stream");
  return file;
}

template <class V>
Tx txOf(const V& obj) {
  Tx tx;
  assignTextField(obj, "id", tx.id);
  assignTextField(obj, "bookId", tx.bookId);
  tx.type = enumField(obj, "type", kTxTypeNames, TxType::expense);
  tx.amountCents = optionalIntField(obj, "amountCents").value_or(0);
  assignTextField(obj, "currency", tx.currency, "CNY");
  tx.baseCents = optionalIntField(obj, "baseCents").value_or(0);
  tx.baseRate = optionalRealField(obj, "baseRate");
  assignOptionalTextField(obj, "baseCurrency", tx.baseCurrency);
  tx.baseEstimatedAt = optionalIntField(obj, "baseEstimatedAt");
  assignTextField(obj, "accountId", tx.accountId);
  assignOptionalTextField(obj, "toAccountId", tx.toAccountId);
  tx.toAmountCents = optionalIntField(obj, "toAmountCents");
  assignOptionalTextField(obj, "categoryId", tx.categoryId);
  assignTextField(obj, "memberId", tx.memberId);
  tx.happenedAt = dateTimeOf(presentField(obj, "happenedAt"));
  assignTextField(obj, "note", tx.note);
  tx.hiddenCounterparty = boolField(obj, "hiddenCounterparty");
  assignOptionalTextField(obj, "docId", tx.docId);
  tx.files = objectListField<TxFile>(obj, "files", [](const V& file) { return txFileOf(file); });
  if (const auto records = presentField(obj, "records")) tx.records = opRecordsOf(*records);
  tx.at = syncAtOf(presentField(obj, "at"));
  return tx;
}

}  // namespace voma
