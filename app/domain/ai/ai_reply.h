#pragma once
// The model's answer turned into draft entries: the JSON found in the text, one
// draft per item with its names matched against the book, the time and amount
// the user's own sentence makes plain, and what each draft still lacks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/ai/ai_draft.h"
#include "domain/ai/ai_utterance.h"
#include "domain/common/json.h"
#include "domain/records/account.h"
#include "domain/records/category.h"

namespace voma {

struct AiParseRequest {
  std::string replyText;
  AiUtterance utterance;
  std::vector<BookDocKind> kinds;     // what the member may record, in declared order
  std::vector<Category> categories;   // the book's categories that are not parents
  std::vector<Account> accounts;      // the accounts offered to the model
  std::string baseCurrency;
  TimePoint now{};
  std::optional<BookDocKind> pinnedKind;
  std::optional<std::string> pinnedCategoryId;
  std::optional<std::string> pinnedAccountId;
  std::string requestId;  // "ai-" and the request time in microseconds
};

// The answer's JSON items (objects only), or none when the text holds no JSON.
std::optional<std::vector<Json>> decodeAiItems(std::string_view text);
std::optional<BookDocKind> aiKindFromName(std::string_view name);
// Never fails: a field of the wrong JSON type counts as absent.
std::vector<AiDraft> acceptAiModel(const AiParseRequest& request);
// The draft's currency and the account's keep amounts with different decimals.
bool aiDraftDecimalsMismatch(const AiDraft& draft, const Account* account);
// The connection test's verdict: the answer holds at least one item.
bool aiTestLooksValid(std::string_view text);

}  // namespace voma
