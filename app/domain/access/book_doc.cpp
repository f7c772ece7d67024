/*
 * Reads approval documents and their events from JSON, writes them back, and derives changed
 * copies. toJson leaves out some fields at their resting value, such as a zero fee or filesReady
 * when true, and fromJson puts that value back, so the defaults on the two sides must agree. A
 * document is never altered in place here: copyWith returns a new one and currentStep hands out a
 * copy of the step. The route and the step index stored in the document itself decide who acts
 * next.
 */
#include "domain/access/book_doc.h"

#include <algorithm>

#include "domain/common/json_read.h"

namespace voma {
namespace {

// Any number cut to an integer; a value of another type is a type error.
std::int64_t readTruncated(const Json& obj, std::string_view key) {
  const Json* value = presentValue(obj, key);
  // toJson writes a fee only when it is above 0, so a missing key has to read back as 0.
  if (!value) return 0;
  const auto number = truncatedNumber(*value);
  if (!number) throw RecordTypeError(std::string(key) + " must be a number");
  return *number;
}

}  // namespace

std::string_view bookDocStatusName(BookDocStatus status) {
  // The enum value is the index into the name table, so both must keep the same order: returned is
  // 3 and gives "returned". A value outside the table makes at() throw.
  return kBookDocStatusNames.at(static_cast<std::size_t>(status));
}

BookDocEvent BookDocEvent::fromJson(const Json& obj) {
  BookDocEvent event;
  event.at = dateTimeFromJson(presentValue(obj, "at"));
  event.actorId = readText(obj, "actorId");
  event.action = readText(obj, "action");
  event.note = readText(obj, "note");
  event.files = readObjectList<TxFile>(obj, "files", TxFile::fromJson);
  event.deviceId = readOptionalText(obj, "deviceId");
  return event;
}

Json BookDocEvent::toJson() const {
  Json obj = Json::object();
  obj["at"] = dateTimeToJson(at);
  obj["actorId"] = actorId;
  obj["action"] = action;
  obj["note"] = note;
  if (!files.empty()) obj["files"] = recordsToJson(files);
  putIfPresent(obj, "deviceId", deviceId);
  return obj;
}

BookDoc BookDoc::fromJson(const Json& obj) {
  BookDoc doc;
  doc.id = readText(obj, "id");
  doc.bookId = readText(obj, "bookId");
  doc.kind = readEnum(obj, "kind", kBookDocKindNames, BookDocKind::expense);
  doc.status = readEnum(obj, "status", kBookDocStatusNames, BookDocStatus::pending);
  doc.steps = readObjectList<DocStep>(obj, "steps", DocStep::fromJson);
  doc.stepIndex = readInt(obj, "stepIndex");
  doc.amountCents = readInt(obj, "amountCents");
  doc.happenedAt = dateTimeFromJson(presentValue(obj, "happenedAt"));
  doc.applicantId = readText(obj, "applicantId");
  doc.reason = readText(obj, "reason");
  doc.fromAccountId = readOptionalText(obj, "fromAccountId");
  doc.toAccountId = readOptionalText(obj, "toAccountId");
  doc.receivableAccountId = readOptionalText(obj, "receivableAccountId");
  doc.payeeId = readOptionalText(obj, "payeeId");
  // Only a JSON object is taken as the payee; a value of another type leaves it unset instead of
  // failing the whole document.
  if (const Json* payee = presentValue(obj, "payee"); payee && payee->is_object()) doc.payee = ReimbursePayee::fromJson(*payee);
  doc.categoryId = readOptionalText(obj, "categoryId");
  doc.toAmountCents = readOptionalInt(obj, "toAmountCents");
  doc.txId = readOptionalText(obj, "txId");
  doc.version = readInt(obj, "version", 1);
  // toJson writes this key only when it is false, so a missing key has to mean true.
  doc.filesReady = readBool(obj, "filesReady", true);
  if (const Json* tx = presentValue(obj, "settlement"); tx && tx->is_object()) doc.settlement = Tx::fromJson(*tx);
  // Fees may carry a fraction, which is cut: 12.7 is read as 12. The other amounts go through
  // readInt and readOptionalInt instead.
  doc.feeOutCents = readTruncated(obj, "feeOutCents");
  doc.feeInCents = readTruncated(obj, "feeInCents");
  doc.feeCategoryId = readOptionalText(obj, "feeCategoryId");
  doc.settlementFees = readObjectList<Tx>(obj, "settlementFees", Tx::fromJson);
  doc.events = readObjectList<BookDocEvent>(obj, "events", BookDocEvent::fromJson);
  doc.files = readObjectList<TxFile>(obj, "files", TxFile::fromJson);
  return doc;
}

Json BookDoc::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["kind"] = bookDocKindName(kind);
  obj["status"] = bookDocStatusName(status);
  obj["steps"] = recordsToJson(steps);
  obj["stepIndex"] = stepIndex;
  obj["amountCents"] = amountCents;
  obj["happenedAt"] = dateTimeToJson(happenedAt);
  obj["applicantId"] = applicantId;
  obj["reason"] = reason;
  putNullable(obj, "fromAccountId", fromAccountId);
  putNullable(obj, "toAccountId", toAccountId);
  putNullable(obj, "receivableAccountId", receivableAccountId);
  putNullable(obj, "payeeId", payeeId);
  if (payee) obj["payee"] = payee->toJson();
  putNullable(obj, "categoryId", categoryId);
  putNullable(obj, "toAmountCents", toAmountCents);
  putNullable(obj, "txId", txId);
  obj["version"] = version;
  if (!filesReady) obj["filesReady"] = false;
  if (settlement) obj["settlement"] = settlement->toJson();
  if (feeOutCents > 0) obj["feeOutCents"] = feeOutCents;
  if (feeInCents > 0) obj["feeInCents"] = feeInCents;
  putIfPresent(obj, "feeCategoryId", feeCategoryId);
  if (!settlementFees.empty()) obj["settlementFees"] = recordsToJson(settlementFees);
  obj["events"] = recordsToJson(events);
  if (!files.empty()) obj["files"] = recordsToJson(files);
  return obj;
}

// A change left unset keeps the current value, so an optional field cannot be emptied by passing
// nothing. The version moves only when the caller passes a new one. Fields with no counterpart in
// the changes, such as the kind, the payee and the two fee amounts, carry over as they are.
BookDoc BookDoc::copyWith(const BookDocChanges& c) const {
  BookDoc copy = *this;
  if (c.status) copy.status = *c.status;
  if (c.steps) copy.steps = *c.steps;
  if (c.applicantId) copy.applicantId = *c.applicantId;
  if (c.stepIndex) copy.stepIndex = *c.stepIndex;
  if (c.amountCents) copy.amountCents = *c.amountCents;
  if (c.reason) copy.reason = *c.reason;
  if (c.happenedAt) copy.happenedAt = *c.happenedAt;
  if (c.fromAccountId) copy.fromAccountId = c.fromAccountId;
  if (c.toAccountId) copy.toAccountId = c.toAccountId;
  // The one way to empty an account here. It runs after the assignment above, so the clearing wins
  // when both are given.
  if (c.clearToAccount) copy.toAccountId.reset();
  if (c.categoryId) copy.categoryId = c.categoryId;
  if (c.toAmountCents) copy.toAmountCents = c.toAmountCents;
  if (c.txId) copy.txId = c.txId;
  if (c.version) copy.version = *c.version;
  if (c.filesReady) copy.filesReady = *c.filesReady;
  if (c.settlement) copy.settlement = c.settlement;
  if (c.settlementFees) copy.settlementFees = *c.settlementFees;
  if (c.events) copy.events = *c.events;
  if (c.files) copy.files = *c.files;
  return copy;
}

// Gives nothing for a done, rejected or voided document, whatever its index says.
std::optional<DocStep> BookDoc::currentStep() const {
  if (status != BookDocStatus::pending && status != BookDocStatus::returned) return std::nullopt;
  // The index comes from stored data and may lie outside the route: with two steps, 1 is the last
  // valid index and 2 gives nothing. Negative values must be refused before the cast to an
  // unsigned type below.
  if (stepIndex < 0 || stepIndex >= static_cast<std::int64_t>(steps.size())) return std::nullopt;
  return steps[static_cast<std::size_t>(stepIndex)];
}

// Judged by the route held in the document, not by the book's current pipeline, so switching the
// corporate route later does not reclassify it. One prefixed step is enough, and a payment without
// steps is not corporate.
bool docIsCorp(const BookDoc& doc) {
  if (doc.kind != BookDocKind::payment) return false;
  return std::any_of(doc.steps.begin(), doc.steps.end(),
                     [](const DocStep& step) { return step.id.starts_with("corp-"); });
}

}  // namespace voma
