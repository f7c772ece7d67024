#pragma once
// An approval document: an entry submitted for approval that follows a route of
// steps and is settled into transactions, with its history of events.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/clock.h"
#include "domain/access/doc_pipeline.h"
#include "domain/common/json_fwd.h"
#include "domain/records/reimburse_payee.h"
#include "domain/records/tx.h"

namespace voma {

enum class BookDocStatus { pending, done, rejected, returned, voided };
inline constexpr std::array<std::string_view, 5> kBookDocStatusNames{"pending", "done", "rejected", "returned",
                                                                     "voided"};
std::string_view bookDocStatusName(BookDocStatus status);

struct BookDocEvent {
  TimePoint at{};
  std::string actorId;
  std::string action;  // a word of the document flow: "submit", "reject" ...
  std::string note;
  std::vector<TxFile> files;
  std::optional<std::string> deviceId;

  static BookDocEvent fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const BookDocEvent&) const = default;
};

struct BookDocChanges {
  std::optional<BookDocStatus> status;
  std::optional<std::vector<DocStep>> steps;
  std::optional<std::string> applicantId;
  std::optional<std::int64_t> stepIndex;
  std::optional<std::int64_t> amountCents;
  std::optional<std::string> reason;
  std::optional<TimePoint> happenedAt;
  std::optional<std::string> fromAccountId;
  std::optional<std::string> toAccountId;
  bool clearToAccount = false;
  std::optional<std::string> categoryId;
  std::optional<std::int64_t> toAmountCents;
  std::optional<std::string> txId;
  std::optional<std::int64_t> version;
  std::optional<bool> filesReady;
  std::optional<Tx> settlement;
  std::optional<std::vector<Tx>> settlementFees;
  std::optional<std::vector<BookDocEvent>> events;
  std::optional<std::vector<TxFile>> files;
};

struct BookDoc {
  std::string id;
  std::string bookId;
  BookDocKind kind = BookDocKind::expense;
  BookDocStatus status = BookDocStatus::pending;
  std::vector<DocStep> steps;  // the route fixed into the document
  std::int64_t stepIndex = 0;
  std::int64_t amountCents = 0;
  TimePoint happenedAt{};
  std::string applicantId;
  std::string reason;
  std::optional<std::string> fromAccountId;
  std::optional<std::string> toAccountId;
  std::optional<std::string> receivableAccountId;
  std::optional<std::string> payeeId;
  std::optional<ReimbursePayee> payee;  // the payee's details as submitted
  std::optional<std::string> categoryId;
  std::optional<std::int64_t> toAmountCents;  // what the target receives across currencies
  std::optional<std::string> txId;            // the transaction posted at settlement
  std::int64_t version = 1;                   // raised at every change; orders revisions
  bool filesReady = true;  // false while a settled document's attachments wait for upload
  std::optional<Tx> settlement;
  std::int64_t feeOutCents = 0;
  std::int64_t feeInCents = 0;
  std::optional<std::string> feeCategoryId;
  std::vector<Tx> settlementFees;
  std::vector<BookDocEvent> events;  // oldest first
  std::vector<TxFile> files;

  static BookDoc fromJson(const Json& obj);
  Json toJson() const;
  BookDoc copyWith(const BookDocChanges& changes) const;

  // The step to act on while the document is pending or returned.
  std::optional<DocStep> currentStep() const;
};

// A payment that follows the corporate route (a step id starting with "corp-").
bool docIsCorp(const BookDoc& doc);

}  // namespace voma
