// Times the synchronous parts of AI-assisted entry that run on the caller's
// thread: an 8 MiB xlsx workbook (the largest file a session holds) turned into
// prompt text, and a model answer of 200 items read into drafts and folded.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "domain/ai/ai_bundle.h"
#include "domain/ai/ai_reply.h"
#include "domain/ai/spreadsheet_csv.h"
#include "domain/ai/tests/xlsx_fixture.h"

namespace {

// An odd count gives the median a true middle: of seven sorted times it takes index 3, the fourth
// smallest.
constexpr int kRuns = 7;
constexpr std::size_t kWorkbookBytes = 8u << 20;

// Each row mixes the cell forms the reader must handle: plain numbers in A and C, a shared string
// index in B and inline text in D. Row numbers start at 1, as cell references do.
std::string worksheet(int rows, std::mt19937& random) {
  std::uniform_int_distribution<int> cents(1, 9'999'999);
  // These indexes must stay within the 100 shared strings that workbookOf writes, numbered 0 to
  // 99.
  std::uniform_int_distribution<int> item(0, 99);
  std::string xml = "<worksheet><sheetData>";
  for (int r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + std::to_string(45000 + r % 400) + "</v></c>";
    xml += "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(item(random)) + "</v></c>";
    // std::to_string prints six decimals, so 12345 cents becomes 123.450000.
    xml += "<c r=\"C" + n + "\"><v>" + std::to_string(cents(random) / 100.0) + "</v></c>";
    xml += "<c r=\"D" + n + "\" t=\"inlineStr\"><is><t>note " + std::to_string(cents(random)) + ", paid</t></is></c></row>";
  }
  return xml + "</sheetData></worksheet>";
}

std::string workbookOf(int rows) {
  // The fixed seed makes every run measure the same workbook, and makes a short sheet's rows equal
  // the first rows of a longer one.
  std::mt19937 random(7);
  std::string shared = "<sst>";
  for (int i = 0; i < 100; ++i) shared += "<si><t>Item &amp; " + std::to_string(i) + "</t></si>";
  shared += "</sst>";
  return voma::test::zipOf({{"xl/sharedStrings.xml", shared}, {"xl/worksheets/sheet1.xml", worksheet(rows, random)}});
}

// As many rows as make a compressed workbook of about 8 MiB.
std::string eightMiBWorkbook(int& rows) {
  const int probe = 20'000;
  // The size is taken after zipping, so the ratio is compressed bytes per row. At 50 bytes a row,
  // 8388608 / 50 would give 167772 rows; the result lands near the target, not exactly on it.
  const double perRow = static_cast<double>(workbookOf(probe).size()) / probe;
  rows = static_cast<int>(kWorkbookBytes / perRow);
  return workbookOf(rows);
}

std::string replyOf(int items) {
  // The sentence before the brace makes the reader find the JSON inside surrounding prose.
  std::string reply = "Here you go:\n{\"items\":[";
  for (int i = 0; i < items; ++i) {
    if (i > 0) reply += ",";
    reply += R"({"kind":"expense","amountCents":)" + std::to_string(100 + i * 7) +
             R"(,"currency":"CNY","categoryName":"餐饮","accountName":"现金","note":"item )" + std::to_string(i) +
             R"(","happenedAt":"2025-06-14T12:30"})";
  }
  return reply + "]}";
}

// Sorts its own copy, so the caller's order stays. The list must not be empty, since the middle
// element is read unchecked.
double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A time equal to the target counts as SLOW. The verdict is only printed and doesn't change the
// exit code.
void report(const char* what, double millis, double target) {
  std::printf("%-52s %8.1f ms  (target < %.0f ms) %s\n", what, millis, target, millis < target ? "ok" : "SLOW");
}

}  // namespace

int main() {
  int rows = 0;
  const std::string book = eightMiBWorkbook(rows);
  std::size_t csvBytes = 0;
  std::vector<double> sheetTimes;
  for (int i = 0; i < kRuns; ++i) {
    // A workbook that yields no result counts as 0 bytes, so a failed read shows as 0.0 MiB of CSV
    // text beside its time.
    sheetTimes.push_back(voma::bench::millisOf([&] { csvBytes = voma::spreadsheetCsv(book, "book.xlsx").value_or(voma::SheetText{}).text.size(); }));
  }
  std::printf("workbook: %.1f MiB, %d rows, %.1f MiB of CSV text\n", static_cast<double>(book.size()) / (1 << 20), rows,
              static_cast<double>(csvBytes) / (1 << 20));
  report("spreadsheetCsv, 8 MiB workbook", median(sheetTimes), 2000);

  voma::AiParseRequest request;
  request.replyText = replyOf(200);
  request.kinds = {voma::BookDocKind::expense, voma::BookDocKind::income};
  voma::Account cash;
  cash.id = "a1";
  // This name and the category's below match the ones replyOf writes into every item.
  cash.name = "现金";
  request.accounts = {cash};
  voma::Category food;
  food.id = "c1";
  food.name = "餐饮";
  request.categories = {food};
  request.baseCurrency = "CNY";
  request.now = voma::Clock::now();
  request.requestId = "ai-1";
  std::size_t drafts = 0;
  std::vector<double> replyTimes;
  for (int i = 0; i < kRuns; ++i) {
    replyTimes.push_back(voma::bench::millisOf([&] {
      const auto made = voma::acceptAiModel(request);
      drafts = made.size();
      (void)voma::bundleFileDrafts(made);
    }));
  }
  std::printf("reply: %zu drafts from %.1f KiB\n", drafts, static_cast<double>(request.replyText.size()) / 1024);
  report("acceptAiModel + bundleFileDrafts, 200 items", median(replyTimes), 50);
  return 0;
}
