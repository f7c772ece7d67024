#pragma once
// Which tabs head the entry sheet: "Quick" and the document tabs only for a new
// entry, a type tab for each type the member may add (every type while editing),
// a document tab for each kind the book files and the member may apply for, and
// "Corporate payment" right after "Payment" when the book pays firms and the
// member may file payments.
#include <vector>

#include "domain/access/doc_pipeline.h"
#include "domain/records/tx.h"

namespace voma {

struct TabRights {
  bool editing = false;
  bool expense = false, income = false, transfer = false;
  bool advance = false, payment = false, collect = false, reimburse = false;
  bool corporatePayment = false;
};

struct EntryTab {
  enum class Kind { quick, type, doc, corporate } kind = Kind::type;
  TxType type = TxType::expense;
  BookDocKind doc = BookDocKind::advance;
  bool operator==(const EntryTab&) const = default;
};

std::vector<EntryTab> entryTabs(const TabRights& rights);

}  // namespace voma
