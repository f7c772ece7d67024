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

template <class V>
OpRecord opRecordOf(const V& obj) {
  OpRecord record;
  record.fromCurrency = optionalTextField(obj, "fromCurrency");
  record.toCurrency = optionalTextField(obj, "toCurrency");
  record.id = textField(obj, "id");
  record.at = opRecordTimeOf(obj);
  record.actorId = textField(obj, "actorId");
  record.deviceId = optionalTextField(obj, "deviceId");
  record.scope = textField(obj, "scope");
  record.action = textField(obj, "action");
  record.txType = optionalTextField(obj, "txType");
  record.fromCents = optionalIntField(obj, "fromCents");
  record.toCents = optionalIntField(obj, "toCents");
  record.text = optionalTextField(obj, "text");
  record.subjectId = optionalTextField(obj, "subjectId");
  return record;
}

// The object elements of a list, each read as a change record; anything but a
// list gives no records. A failing element fails the whole list.
template <class V>
std::vector<OpRecord> opRecordsOf(const V& value) {
  std::vector<OpRecord> records;
  if (value.kind() != JsonKind::list) return records;
  value.forEach([&](const V& element) {
    if (element.kind() == JsonKind::object) records.push_back(opRecordOf(element));
  });
  return records;
}

template <class V>
TxFile txFileOf(const V& obj) {
  TxFile file;
  file.id = textField(obj, "id");
  file.name = textField(obj, "name");
  const auto size = presentField(obj, "size");
  file.size = size ? truncatedNumberOf(*size).value_or(0) : 0;
  file.mime = textField(obj, "mime", "application/octet-stream");
  return file;
}

template <class V>
Tx txOf(const V& obj) {
  Tx tx;
  tx.id = textField(obj, "id");
  tx.bookId = textField(obj, "bookId");
  tx.type = enumField(obj, "type", kTxTypeNames, TxType::expense);
  tx.amountCents = optionalIntField(obj, "amountCents").value_or(0);
  tx.currency = textField(obj, "currency", "CNY");
  tx.baseCents = optionalIntField(obj, "baseCents").value_or(0);
  tx.baseRate = optionalRealField(obj, "baseRate");
  tx.baseCurrency = optionalTextField(obj, "baseCurrency");
  tx.baseEstimatedAt = optionalIntField(obj, "baseEstimatedAt");
  tx.accountId = textField(obj, "accountId");
  tx.toAccountId = optionalTextField(obj, "toAccountId");
  tx.toAmountCents = optionalIntField(obj, "toAmountCents");
  tx.categoryId = optionalTextField(obj, "categoryId");
  tx.memberId = textField(obj, "memberId");
  tx.happenedAt = dateTimeOf(presentField(obj, "happenedAt"));
  tx.note = textField(obj, "note");
  tx.hiddenCounterparty = boolField(obj, "hiddenCounterparty");
  tx.docId = optionalTextField(obj, "docId");
  tx.files = objectListField<TxFile>(obj, "files", [](const V& file) { return txFileOf(file); });
  if (const auto records = presentField(obj, "records")) tx.records = opRecordsOf(*records);
  tx.at = syncAtOf(presentField(obj, "at"));
  return tx;
}

}  // namespace voma
