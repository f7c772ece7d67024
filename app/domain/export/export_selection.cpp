/*
 * Decides what a book export takes and estimates how large it will be. The filter runs once per
 * transaction, and what passes is split by type and then sorted. The estimate does not filter: it
 * counts every transaction it is given, and picks files by the same rule as the export itself.
 */
#include "domain/export/export_selection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace voma {
namespace {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The text after the last ".", the whole name when it has none, lower-cased.
std::string extensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  return lowerAscii(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

bool takes(const Tx& tx, const BookExportFilter& filter) {
  if (tx.happenedAt < filter.from || tx.happenedAt >= filter.to) return false;
  if (!filter.memberIds.contains(tx.memberId)) return false;
  // A transfer belongs to both of its accounts, so picking just the receiving one is enough to
  // take it.
  const bool toAccountTaken = tx.type == TxType::transfer && tx.toAccountId && filter.accountIds.contains(*tx.toAccountId);
  if (!filter.accountIds.contains(tx.accountId) && !toAccountTaken) return false;
  // Transfers skip the category sets, and an empty id is treated like a missing one.
  if (tx.type == TxType::transfer || !tx.categoryId || tx.categoryId->empty()) return true;
  const auto& categories = tx.type == TxType::income ? filter.incomeCategoryIds : filter.expenseCategoryIds;
  return categories.contains(*tx.categoryId);
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    // Continuation bytes add nothing, so a two-byte "é" counts 1.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;  // four-byte sequences are surrogate pairs
  }
  return units;
}

}  // namespace

ExportSplit splitExportTxs(const std::vector<Tx>& transactions, const BookExportFilter& filter) {
  ExportSplit split;
  for (const Tx& tx : transactions) {
    if (!takes(tx, filter)) continue;
    switch (tx.type) {
      case TxType::expense: split.expense.push_back(tx); break;
      case TxType::income: split.income.push_back(tx); break;
      case TxType::transfer: split.transfer.push_back(tx); break;
    }
  }
  const auto earlier = [](const Tx& a, const Tx& b) { return a.happenedAt < b.happenedAt; };
  for (auto* list : {&split.expense, &split.income, &split.transfer}) std::stable_sort(list->begin(), list->end(), earlier);
  return split;
}

bool isExportImage(const TxFile& file) {
  // The MIME type alone is enough; the extension decides when the type says something else or is
  // empty.
  if (lowerAscii(file.mime).starts_with("image/")) return true;
  return isOneOf(extensionOf(file.name), {"png", "jpg", "jpeg", "gif", "webp", "heic", "heif", "bmp", "tiff"});
}

std::vector<TxFile> exportSelectedFiles(const Tx& transaction, bool attachments, bool images) {
  std::vector<TxFile> taken;
  for (const TxFile& file : transaction.files) {
    // A file answers to one switch only: an image is dropped when images are off, even with
    // attachments on.
    if (isExportImage(file) ? images : attachments) taken.push_back(file);
  }
  return taken;
}

std::int64_t estimateBookExportBytes(const std::vector<Tx>& transactions, bool attachments, bool images) {
  std::int64_t total = 65536;
  for (const Tx& tx : transactions) {
    total += 6 * static_cast<std::int64_t>(utf16Length(tx.note)) + 1024;
    for (const TxFile& file : exportSelectedFiles(tx, attachments, images)) {
      // A size below 1 is taken as unknown and counted as 8 MiB.
      std::int64_t size = file.size < 1 ? 8388608 : file.size;
      // Images without one of these four extensions count fourfold: a .heic of 1000 bytes adds
      // 4000 + 20480.
      if (isExportImage(file) && !isOneOf(extensionOf(file.name), {"png", "jpg", "jpeg", "gif"})) size *= 4;
      total += size + 20480;
    }
  }
  // A tenth is added and the result rounded up: an empty list gives 65536 * 1.1 = 72089.6, so
  // 72090.
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(total) * 1.1));
}

}  // namespace voma
