/*
 * Reads pulled ledger records into typed rows and hands each one to the function that merges it.
 * The applier builds a new `PulledLedger` on the context for every record and keeps nothing
 * between them. Both readers turn an unreadable row, or one of another book, into an empty result
 * rather than an exception.
 */
#include "state/sync/pulled/pulled_entries.h"

#include "domain/access/book_doc.h"
#include "domain/common/json.h"

namespace voma {

template <class Row>
std::optional<Row> readPulledRow(const Json& record, const char* field, const std::string& bookId) {
  const auto found = record.find(field);
  if (found == record.end() || !found->is_object()) return std::nullopt;
  // The book id is filled in on a copy, since the record is only lent and the row is built from
  // the JSON afterwards.
  Json copy = *found;
  const auto book = copy.find("bookId");
  if (book == copy.end() || book->is_null() || (book->is_string() && book->get_ref<const std::string&>().empty())) {
    copy["bookId"] = bookId;
  }
  std::optional<Row> row;
  try {
    row = Row::fromJson(copy);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (row->id.empty() || row->bookId != bookId) return std::nullopt;
  return row;
}

// The template's body is visible only in this source file, so a row type used from another one
// needs its instantiation here or linking fails.
template std::optional<BookDoc> readPulledRow<BookDoc>(const Json&, const char*, const std::string&);

// Read where it stands: an entry's book is only a field of its own, so a missing
// or empty one is filled in afterwards instead of on a copy of the record.
std::optional<Tx> readPulledTx(const Json& record, const std::string& bookId) {
  const auto found = record.find("tx");
  if (found == record.end() || !found->is_object()) return std::nullopt;
  std::optional<Tx> tx;
  try {
    tx = Tx::fromJson(*found);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (tx->bookId.empty()) tx->bookId = bookId;
  if (tx->id.empty() || tx->bookId != bookId) return std::nullopt;
  return tx;
}

namespace {

class PulledEntries : public PulledApplier {
 public:
  bool takes(std::string_view kind) const override {
    return kind == "tx_put" || kind == "tx_void" || kind == "doc_put";
  }

  QCoro::Task<void> apply(const Json& record, PulledContext& context) override {
    PulledLedger ledger(context);
    const std::string kind = record.value("kind", std::string());
    if (kind == "tx_put") {
      mergePulledTx(ledger, record);
    } else if (kind == "tx_void") {
      applyPulledVoid(ledger, record);
    } else {
      // Only "doc_put" is left at this point, provided the caller asked `takes` first.
      applyPulledDoc(ledger, record);
    }
    co_return;
  }
};

}  // namespace

std::unique_ptr<PulledApplier> makePulledEntries() { return std::make_unique<PulledEntries>(); }

}  // namespace voma
