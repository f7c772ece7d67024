/*
 * Reads stamps and texts out of pulled JSON and puts a book's name, currency and categories in
 * place. The readers answer damaged values with 0 or an empty text, so callers need no error path.
 * Whether a name or currency wins is decided by the caller and passed in as `FaceTaking`;
 * categories are decided here, by the merge.
 */
#include "state/sync/pulled/pulled_face_parts.h"

#include <cmath>

#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "domain/records/category.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/sync_merge.h"
#include "state/state_core.h"
#include "state/sync/pull_batch.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {

std::int64_t pulledStamp(const Json& object, const char* key) {
  if (!object.is_object()) return 0;
  const auto found = object.find(key);
  if (found == object.end()) return 0;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // Casting a double outside the integer's range is undefined. The bound also stays just below
    // 2^53, up to which a double holds whole numbers exactly. Within it the fraction is cut:
    // 1700.9 gives 1700.
    if (!std::isfinite(value) || std::abs(value) > 9.0e15) return 0;
    return static_cast<std::int64_t>(value);
  }
  return 0;
}

std::string pulledText(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return std::string(trimWhiteSpace(found->get_ref<const std::string&>()));
}

bool takeFace(PulledRows& rows, const std::string& bookId, const PulledFaceValues& values, FaceTaking taking) {
  if (!taking.name && !taking.currency) return false;
  Book* book = rows.book(bookId);
  if (!book) return false;
  if (taking.name) {
    book->name = values.name;
    // A value taken without a stamp leaves the old stamp standing instead of resetting it to 0.
    if (values.nameAt > 0) book->nameAt = values.nameAt;
  }
  if (taking.currency) {
    book->baseCurrency = values.currency;
    if (values.currencyAt > 0) book->currencyAt = values.currencyAt;
  }
  rows.state().core.trackWrite(rows.state().host.persistCatalog());
  return true;
}

bool faceNameProtected(const PullBatchWriter& batch, const std::string& bookId) {
  return batch.skips(bookId, "catalog/book/name");
}

bool faceCurrencyProtected(const PullBatchWriter& batch, const std::string& bookId) {
  return batch.skips(bookId, "catalog/book/baseCurrency");
}

bool mergePulledCategories(PulledRows& rows, const PullBatchWriter& batch, const std::string& bookId,
                           const Json& list, bool preferLocal) {
  std::vector<Category> pulled;
  for (Category& category : pulledRowsOf<Category>(list, bookId, true)) {
    // A shielded category is left out of the pulled list, so the merge has no pulled version to
    // put over the local one.
    if (!batch.skips(bookId, "catalog/categories/" + catalogEncodeId(category.id))) pulled.push_back(category);
  }
  std::vector<Category>& categories = rows.state().core.rows().categories;
  // Reads `categories` by reference, so the same call gives the text before and after the merge.
  // The vector holds other books' rows too, hence the filter. Order is part of the text: a mere
  // reordering counts as a change.
  const auto textOf = [&] {
    Json all = Json::array();
    for (const Category& category : categories) {
      if (category.bookId == bookId) all.push_back(category.toJson());
    }
    return all.dump();
  };
  const std::string before = textOf();
  SyncMergeOptions<Category> options;
  options.atOf = [](const Category& category) { return category.at; };
  options.deletedIds = syncDeletedIds(rows.records(bookId), "book");
  options.preferLocal = preferLocal;
  categories = mergeSyncedById(
      bookId, [](const Category& category) { return category.bookId; },
      [](const Category& category) { return category.id; }, pulled, categories, options);
  rows.state().core.markIdsStale();
  return textOf() != before;
}

}  // namespace voma
