// A pulled header: the book's name, base currency and categories as the header
// bucket holds them. Senders that write no stamps are ordered by their change
// records; a book joined by invite takes the owner's currency in its first pull.
#include "domain/common/json.h"
#include "domain/money/currencies.h"
#include "domain/names/book_name.h"
#include "state/state_core.h"
#include "state/sync_coordination.h"
#include "state/catalog/book_catalog.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/face_rules.h"
#include "state/sync/pulled/pulled_face_kinds.h"
#include "state/sync/pulled/pulled_face_parts.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {
namespace {

std::vector<OpRecord> recordsOf(const Json& value) {
  try {
    return opRecordsFromJson(value);
  } catch (const std::exception&) {
    return {};
  }
}

std::int64_t stampOr(const Json& record, const char* key, const std::vector<OpRecord>& records, const char* prefix,
                     const std::string& value) {
  const std::int64_t given = pulledStamp(record, key);
  return given > 0 ? given : legacyFaceAt(records, prefix, value);
}

}  // namespace

void applyPulledHeader(PulledContext& c, const Json& record) {
  if (!record.is_object()) return;
  PulledRows rows(c.state);
  const Json& carried = pulledField(record, "records");
  if (c.batch.skips(c.bookId, "header")) {
    absorbPulledOps(rows, c.batch, c.bookId, carried);
    return;
  }
  const Book* book = rows.book(c.bookId);
  if (!book) return;
  absorbPulledOps(rows, c.batch, c.bookId, carried);
  const std::vector<OpRecord> records = recordsOf(carried);
  PulledFaceValues values;
  values.name = pulledText(record, "name");
  values.currency = upperAscii(pulledText(record, "baseCurrency"));
  values.nameAt = stampOr(record, "nameAt", records, "name:", values.name);
  values.currencyAt = stampOr(record, "currencyAt", records, "currency:", values.currency);
  FaceTaking taking;
  taking.name = !values.name.empty() && isBookNameAllowed(values.name) && !faceNameProtected(c.batch, c.bookId) &&
                takesBookField(values.nameAt, book->nameAt, values.name, book->name, true);
  taking.currency = !values.currency.empty() && isBaseCurrencyAllowed(values.currency) &&
                    !faceCurrencyProtected(c.batch, c.bookId) &&
                    (c.joinPull || !rows.state().catalog.bookHasEntries(c.bookId)) &&
                    takesBookField(values.currencyAt, book->currencyAt, values.currency, book->baseCurrency, true);
  const bool taken = takeFace(rows, c.bookId, values, taking);
  const Json& categories = pulledField(record, "categories");
  if (categories.is_array()) mergePulledCategories(rows, c.batch, c.bookId, categories, false);
  // What came in is what the server holds: observed, so it is not sent back.
  rows.sync().stampCatalogEdits(c.bookId, true);
  if (categories.is_array() || taken) c.batch.markDirty(c.bookId);
}

}  // namespace voma
