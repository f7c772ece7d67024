#pragma once
// Which transactions and files a book export takes, and how large the workbook
// will roughly be.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "domain/common/clock.h"
#include "domain/records/tx.h"

namespace voma {

struct BookExportFilter {
  TimePoint from{};  // inclusive
  TimePoint to{};    // exclusive
  // An empty set takes nothing of its kind; a transaction without a category still
  // passes the category test.
  std::set<std::string> expenseCategoryIds;
  std::set<std::string> incomeCategoryIds;
  std::set<std::string> accountIds;
  std::set<std::string> memberIds;
};

struct ExportSplit {
  std::vector<Tx> expense;
  std::vector<Tx> income;
  std::vector<Tx> transfer;
};

// The transactions the filter takes, by type, each list earliest first (equal
// times keep the given order).
ExportSplit splitExportTxs(const std::vector<Tx>& transactions, const BookExportFilter& filter);

// Images by MIME type ("image/...") or by extension.
bool isExportImage(const TxFile& file);

// The transaction's files the export takes, in its order.
std::vector<TxFile> exportSelectedFiles(const Tx& transaction, bool attachments, bool images);

// A rough size of the workbook in bytes; the run asks before going on above
// kLargeExportBytes.
std::int64_t estimateBookExportBytes(const std::vector<Tx>& transactions, bool attachments, bool images);
inline constexpr std::int64_t kLargeExportBytes = 314572800;

}  // namespace voma
