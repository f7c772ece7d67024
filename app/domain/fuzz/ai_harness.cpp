// What AI-assisted entry reads from outside: the model's answer, the user's
// sentence and the spreadsheets handed to it.
#include <algorithm>
#include <set>
#include <string>

#include "domain/ai/ai_bundle.h"
#include "domain/ai/ai_reply.h"
#include "domain/ai/ai_utterance.h"
#include "domain/ai/spreadsheet_csv.h"
#include "domain/ai/xlsx_cells.h"
#include "domain/common/utf8.h"
#include "domain/fuzz/harnesses.h"
#include "domain/money/currencies.h"

namespace voma::fuzz {
namespace {

// A fixed time, so that dates read relative to now come out the same whenever a stored input is
// replayed.
const TimePoint kNow = Clock::fromMillis(1'750'000'000'000);

// Only the reply text comes from the fuzzer; the book around it stays fixed and small. One account
// is in BTC while the other keeps the default currency, so drafts can meet more than one amount
// range.
AiParseRequest replyRequest(std::string_view input) {
  AiParseRequest request;
  request.replyText = std::string(input);
  request.kinds = {BookDocKind::reimburse, BookDocKind::expense, BookDocKind::transfer};
  Account cash;
  cash.id = "a1";
  cash.name = "现金";
  Account coins;
  coins.id = "a2";
  coins.name = "wallet";
  coins.currency = "BTC";
  request.accounts = {cash, coins};
  Category food;
  food.id = "c1";
  food.name = "餐饮";
  request.categories = {food};
  request.baseCurrency = "CNY";
  request.now = kNow;
  request.requestId = "ai-1";
  request.utterance = readAiUtterance("午饭 35", "CNY", kNow);
  return request;
}

// The range is symmetric, includes its ends and depends on the currency, so the amount must be
// passed with the currency it was read in.
void checkAmount(std::string_view harness, std::int64_t units, const std::string& currency) {
  if (units > maxUnitsFor(currency) || units < -maxUnitsFor(currency)) broken(harness, "an amount out of range");
}

// Decoding turns broken bytes into U+FFFD, so only valid text encodes back to the same bytes: a
// lone 0xFF would come back as the three bytes EF BF BD.
bool validUtf8(std::string_view text) { return encodeUtf8(decodeUtf8(text)) == text; }

}  // namespace

void fuzzAiReply(std::string_view input) {
  constexpr std::string_view kName = "ai_reply";
  const std::vector<AiDraft> drafts = acceptAiModel(replyRequest(input));
  std::set<std::string> ids;
  for (const AiDraft& draft : drafts) {
    checkAmount(kName, draft.amountCents, draft.currency);
    if (!ids.insert(draft.id).second) broken(kName, "two drafts with one id");
    // A set drops repeats, so three gaps of which two are equal give a set of two and the sizes
    // differ.
    if (std::set<AiDraftGap>(draft.gaps.begin(), draft.gaps.end()).size() != draft.gaps.size()) {
      broken(kName, "a gap twice");
    }
  }
  // Without drafts there is no id the folded one could carry, so the checks below would have
  // nothing to compare with.
  if (drafts.empty()) return;
  const AiDraft folded = bundleFileDrafts(drafts);
  checkAmount(kName, folded.amountCents, folded.currency);
  if (!ids.contains(folded.id)) broken(kName, "the folded draft is none of the drafts");
}

void fuzzAiSentence(std::string_view input) {
  constexpr std::string_view kName = "ai_sentence";
  const AiUtterance said = readAiUtterance(input, "CNY", kNow);
  // Both sides are true when nothing was read and both are false when amounts and currency came
  // together. Since a mismatch aborts here, the loop below can dereference the currency.
  if (said.amounts.empty() != !said.currency) broken(kName, "amounts without a currency, or the reverse");
  for (std::int64_t units : said.amounts) {
    if (units < 1) broken(kName, "an amount below one unit");
    checkAmount(kName, units, *said.currency);
  }
  if (said.hasClock && !said.dateTime) broken(kName, "a clock without a time");
  if (said.dateTime && (said.dateTime->hour > 23 || said.dateTime->minute > 59)) broken(kName, "a clock out of range");
  // The whole sentence is also tried as a single amount in two currencies; no value counts as a
  // refusal.
  for (const char* currency : {"CNY", "BTC"}) {
    if (const auto units = aiYuanToCents(input, currency)) checkAmount(kName, *units, currency);
  }
}

void fuzzSpreadsheet(std::string_view input) {
  constexpr std::string_view kName = "spreadsheet";
  for (const char* name : {"in.xlsx", "in.csv"}) {
    const auto csv = spreadsheetCsv(input, name);
    if (csv && !validUtf8(csv->text)) broken(kName, "text that is not UTF-8");
    if (csv && csv->text.size() > kAiSheetTextBudget) broken(kName, "text past the budget");
  }
  // The parts' own readers, straight on the input as XML.
  const XlsxSheetCells sheet = xlsxCells(input, 64);
  if (sheet.cells.size() > 64) broken(kName, "more cells than asked for");
  std::vector<std::int32_t> indices;
  for (const XlsxCell& cell : sheet.cells) {
    if (cell.row < 0 || cell.row > kXlsxLastRow) broken(kName, "a row out of the sheet");
    // The two limits differ in kind: a row may equal its constant, a column must stay below its
    // own.
    if (cell.column < 0 || cell.column >= kXlsxLastColumn) broken(kName, "a column out of the sheet");
    if (cell.shared != kXlsxOwnText) indices.push_back(cell.shared);
  }
  // Sorting comes first because unique drops only neighbouring repeats: 3, 1, 3 becomes 1, 3, 3
  // and then 1, 3.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (const std::string& text : xlsxSharedStrings(input, indices, 16)) {
    if (text.size() > 16) broken(kName, "a shared string past its cut");
  }
}

}  // namespace voma::fuzz
