/*
 * Decides whether a held file goes to the model as raw bytes or as sheet text within the prompt.
 * Callers must tell an empty AiPrepared, meaning no file was held, from no result, meaning the
 * file gave no usable text.
 */
#include "domain/ai/ai_prepared.h"

#include "domain/ai/ai_files.h"
#include "domain/ai/spreadsheet_csv.h"
#include "domain/common/text_fold.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

bool workbookName(std::string_view name) {
  const std::string lower = lowerText(name);
  return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".xlsx") == 0;
}

}  // namespace

std::optional<AiPrepared> prepareAiFile(AiVendor vendor, const std::optional<AiHeldFile>& held) {
  if (!held) return AiPrepared{};
  // Workbooks go out whole only to gpt; for other vendors an .xlsx falls through to the text
  // conversion below.
  const bool asFile = aiImageFile(held->name) || aiPdfFile(held->name) ||
                      (vendor == AiVendor::gpt && workbookName(held->name));
  if (asFile) return AiPrepared{std::nullopt, held->name, aiMime(held->name), held->bytes};
  std::optional<SheetText> sheet = spreadsheetCsv(held->bytes, held->name);
  if (!sheet || trimWhiteSpace(sheet->text).empty()) return std::nullopt;
  AiPrepared prepared;
  prepared.sheetText = std::move(sheet->text);
  prepared.sheetCut = sheet->cut;
  return prepared;
}

}  // namespace voma
