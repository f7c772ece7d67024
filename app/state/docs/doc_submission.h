#pragma once
// An entry that goes to approval as a document: what the entry sheet, or a post
// that the member's groups put under approval, hands to the document route.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/clock.h"
#include "domain/records/tx.h"

namespace voma {

struct DocSubmission {
  std::int64_t amountCents = 0;
  std::vector<TxFile> files;
  TimePoint happenedAt{};
  BookDocKind kind = BookDocKind::expense;
  std::string reason;
  std::optional<std::string> categoryId;
  std::optional<std::string> feeCategoryId;
  std::int64_t feeInCents = 0;
  std::int64_t feeOutCents = 0;
  std::optional<std::string> fromAccountId;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> toAmountCents;
  bool corp = false;  // a payment on the book's corporate route
  std::optional<std::string> payeeId;
  std::optional<std::string> receivableAccountId;
};

}  // namespace voma
