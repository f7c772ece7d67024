// Times the xlsx export's pure half as the run drives it: 50,000 transactions made
// into the three sheets' rows and written into a workbook without files, then 100
// transactions carrying 100 MB of attachments (1 MB each, incompressible) written
// as embedded packages. Prints the time and the peak memory the process gained
// over the inputs (the peak is reset before each case).
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "domain/export/export_rows.h"
#include "domain/export/xlsx_writer.h"

namespace {

using namespace voma;

constexpr double kRowsTargetMillis = 2000.0;
constexpr double kRowsTargetMegabytes = 200.0;

// Returns the number, in kB, of the line that starts with the field, colon included. For "VmRSS:
// 5120 kB" it gives 5120, since stol skips the leading spaces and stops at the unit. If the file
// does not open or the field is absent, the result is 0.
long residentKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

// Starts a new peak at the current resident size (Linux 4.0 and later).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Builds each label from the id alone, so the row timing includes no lookup in a book. A missing
// id gives empty text, or no currency at all.
BookExportLabels benchLabels() {
  BookExportLabels labels;
  labels.account = [](const std::optional<std::string>& id) { return id ? "Account " + *id : std::string(); };
  labels.accountCurrency = [](const std::optional<std::string>& id) -> std::optional<std::string> {
    if (!id) return std::nullopt;
    return std::string("CNY");
  };
  labels.category = [](const std::optional<std::string>& id) -> std::pair<std::string, std::string> {
    if (!id) return {"", ""};
    return {"Food", "Lunch " + *id};
  };
  labels.member = [](const std::string& id) { return "Member " + id; };
  labels.hiddenAccount = "Hidden account";
  return labels;
}

// The column numbers and widths follow the header order in sheetsFor: column 0 is the date, 5 the
// amount of a flow sheet, 3 and 6 the two amounts of a transfer. A column added there must be
// added here too.
XlsxSheet sheetOf(std::string name, std::vector<std::vector<std::string>> rows, bool transfer) {
  XlsxSheet sheet;
  sheet.name = std::move(name);
  sheet.dateColumns = {0};
  sheet.numericColumns = transfer ? std::set<int>{3, 6} : std::set<int>{5};
  sheet.columnWidths = transfer ? std::vector<double>{12, 7, 20, 16, 8, 20, 16, 8, 12, 30}
                                : std::vector<double>{12, 7, 14, 14, 20, 16, 8, 12, 30};
  sheet.rows = std::move(rows);
  sheet.attachmentColumnLabel = "Attachments";
  sheet.imageColumnLabel = "Images";
  return sheet;
}

std::vector<Tx> benchTxs(int count) {
  std::vector<Tx> txs;
  std::mt19937 random(7);
  for (int i = 0; i < count; ++i) {
    Tx tx;
    // The transfer test comes first: entry 70 divides by both 10 and 7 and is a transfer, entry 7
    // is income and entry 8 an expense.
    tx.type = i % 10 == 0 ? TxType::transfer : (i % 7 == 0 ? TxType::income : TxType::expense);
    tx.amountCents = static_cast<std::int64_t>(random() % 1000000);
    tx.accountId = std::to_string(i % 40);
    if (tx.type == TxType::transfer) tx.toAccountId = std::to_string((i + 1) % 40);
    else tx.categoryId = std::to_string(i % 200);
    tx.memberId = std::to_string(i % 5);
    // Entries lie ten minutes apart. The cast comes before the product because 49,999 * 600,000 is
    // about 30 billion, beyond a 32-bit int.
    tx.happenedAt = Clock::fromMillis(1700000000000 + static_cast<std::int64_t>(i) * 600000);
    tx.note = i % 3 == 0 ? "" : "note " + std::to_string(random() % 100000) + " lunch with the team";
    txs.push_back(std::move(tx));
  }
  return txs;
}

std::vector<XlsxSheet> sheetsFor(const std::vector<Tx>& txs) {
  const BookExportLabels labels = benchLabels();
  std::vector<std::vector<std::string>> expense{{"Date", "Time", "Level-1 category", "Level-2 category", "Account",
                                                 "Amount", "Currency", "Members", "Note"}};
  // Copied while it holds only the header row, so both flow sheets start with the same columns.
  auto income = expense;
  std::vector<std::vector<std::string>> transfer{{"Date", "Time", "From account", "Amount out", "Currency out",
                                                  "To account", "Amount in", "Currency in", "Members", "Note"}};
  for (const Tx& tx : txs) {
    if (tx.type == TxType::transfer) transfer.push_back(exportTransferRow(tx, labels));
    else (tx.type == TxType::income ? income : expense).push_back(exportFlowRow(tx, labels));
  }
  return {sheetOf("Expense", std::move(expense), false), sheetOf("Income", std::move(income), false),
          sheetOf("Transfer", std::move(transfer), true)};
}

void rowsCase() {
  const std::vector<Tx> txs = benchTxs(50000);
  // The transactions already exist here and so belong to the baseline; the sheets and the workbook
  // made below are what raises the peak.
  resetPeak();
  const long before = residentKilobytes("VmRSS:");
  std::size_t size = 0;
  std::vector<XlsxSheet> sheets;
  const double rowMillis = bench::millisOf([&] { sheets = sheetsFor(txs); });
  // The workbook is dropped once its size is read, but VmHWM keeps the highest resident size
  // reached, so it still counts in the figure read next.
  const double bookMillis = bench::millisOf([&] { size = buildXlsx(sheets, {}).size(); });
  const double gained = static_cast<double>(residentKilobytes("VmHWM:") - before) / 1024.0;
  std::printf("50,000 entries, no files: %.0f ms (rows %.0f, workbook %.0f; target %.0f), peak +%.0f MB (target %.0f), "
              "workbook %.1f MB\n",
              rowMillis + bookMillis, rowMillis, bookMillis, kRowsTargetMillis, gained, kRowsTargetMegabytes,
              static_cast<double>(size) / 1048576.0);
}

void filesCase() {
  std::vector<Tx> txs = benchTxs(100);
  std::vector<XlsxSheet> sheets = sheetsFor(txs);
  std::mt19937_64 random(11);
  for (XlsxSheet& sheet : sheets) {
    // Row 0 is the header, so the files start at row 1, one for each entry. The 100 entries split
    // into 77 expenses, 13 income and 10 transfers.
    for (std::size_t row = 1; row < sheet.rows.size(); ++row) {
      std::string bytes(1 << 20, '\0');
      // Each random word fills eight bytes. The size is a multiple of 8, so no zero bytes are left
      // over at the end.
      for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const std::uint64_t word = random();
        for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<char>((word >> (8 * b)) & 0xFF);
      }
      sheet.attachments.push_back({.row = static_cast<int>(row), .fileName = "scan.pdf", .bytes = std::move(bytes)});
    }
  }
  // The reset and the baseline both come after the files are built, which keeps those 100 MB out
  // of the gain.
  resetPeak();
  const long before = residentKilobytes("VmRSS:");
  std::size_t size = 0;
  const double millis = bench::millisOf([&] { size = buildXlsx(sheets, {}).size(); });
  const double gained = static_cast<double>(residentKilobytes("VmHWM:") - before) / 1024.0;
  std::printf("100 entries, 100 MB of files: %.0f ms, peak +%.0f MB over the inputs, workbook %.1f MB\n", millis,
              gained, static_cast<double>(size) / 1048576.0);
}

}  // namespace

int main() {
  rowsCase();
  filesCase();
  return 0;
}
