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

struct AiDraft {
  std::string id;
  BookDocKind kind = BookDocKind::expense;  // expense, income and transfer are plain entries
  std::int64_t amountCents = 0;
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  std::optional<std::string> categoryId;
  std::string note;
  std::string fileName;
  std::optional<std::vector<std::uint8_t>> fileBytes;
  TimePoint happenedAt{};
};

// posted: entered into the ledger; submitted: sent for approval.
enum class AiPostMark { posted, submitted };

}  // namespace voma
