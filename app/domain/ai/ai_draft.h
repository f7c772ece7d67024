#pragma once
// A draft entry proposed by AI-assisted entry, as the entry sheet completes it,
// and what the sheet tells the draft's caller when it went out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/doc_pipeline.h"
#include "domain/common/clock.h"

namespace voma {

// What a draft still needs before it can be recorded, in the order they are found.
enum class AiDraftGap { kind, amount, account, payee, counterparty };

// open, or already recorded as a transaction, or submitted as a document.
enum class AiDraftMark { open, posted, submitted };

struct AiDraft {
  std::string id;
  BookDocKind kind = BookDocKind::expense;  // expense, income and transfer are plain entries
  std::int64_t amountCents = 0;             // minor units of `currency`
  std::string currency = "CNY";
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  std::optional<std::string> categoryId;
  std::string note;
  std::string fileName;
  std::optional<std::vector<std::uint8_t>> fileBytes;
  TimePoint happenedAt{};
  std::vector<AiDraftGap> gaps;
  AiDraftMark mark = AiDraftMark::open;

  bool ready() const { return mark == AiDraftMark::open && gaps.empty(); }
  bool operator==(const AiDraft&) const = default;
};

// posted: entered into the ledger; submitted: sent for approval.
enum class AiPostMark { posted, submitted };

// The drafts of one session, in arrival order.
struct AiBoard {
  std::vector<AiDraft> drafts;

  void addAll(const std::vector<AiDraft>& more) { drafts.insert(drafts.end(), more.begin(), more.end()); }
  void discard() { drafts.clear(); }
  bool hasOpen() const {
    for (const AiDraft& draft : drafts) {
      if (draft.mark == AiDraftMark::open) return true;
    }
    return false;
  }
};

}  // namespace voma
