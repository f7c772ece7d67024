#pragma once
// The instruction text sent to the language model: always Chinese, whatever the
// interface language, since the model reads the book's names and notes best so.
#include <optional>
#include <string>
#include <vector>

#include "domain/access/doc_pipeline.h"
#include "domain/common/clock.h"
#include "domain/records/account.h"
#include "domain/records/category.h"

namespace voma {

struct AiPromptInput {
  std::vector<Account> accounts;
  std::string baseCurrency;
  std::vector<Category> categories;
  std::vector<BookDocKind> kinds;  // what the member may record, in declared order
  TimePoint now{};
  std::optional<std::string> pinnedAccountName;
  std::optional<std::string> pinnedCategoryName;
  std::optional<BookDocKind> pinnedKind;
  std::optional<std::string> sheetText;  // a spreadsheet as CSV text
  bool sheetCut = false;                 // only the sheet's first rows are there
  std::string userText;
};

std::string buildAiPrompt(const AiPromptInput& input);

}  // namespace voma
