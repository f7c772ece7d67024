#include "domain/ai/spreadsheet_csv.h"

#include <zip.h>

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "domain/ai/xlsx_cells.h"
#include "domain/common/text_fold.h"

namespace voma {
namespace {

bool endsWith(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && name.substr(name.size() - ending.size()) == ending;
}

// Malformed sequences become the replacement character.
std::string validUtf8(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The entry's bytes, or none when it cannot be read or passes the limit.
std::optional<std::string> readEntry(zip_t* archive, zip_uint64_t index) {
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
  if (!file) return std::nullopt;
  std::string bytes;
  // Grown to the size the archive claims (within the limit) at once: doubling up
  // to a 64 MiB part would hold the old and the new copy together.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    bytes.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(stat.size, kXlsxPartLimit)));
  }
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(got) > kXlsxPartLimit) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

struct WorkbookParts {
  std::optional<std::string> sharedStrings;
  std::optional<std::string> worksheet;
  bool unreadable = false;
};

WorkbookParts partsOf(std::string_view bytes) {
  WorkbookParts parts;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (!source) return {std::nullopt, std::nullopt, true};
  zip_error_init(&error);
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return {std::nullopt, std::nullopt, true};
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count && !parts.unreadable; ++i) {
    const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw) continue;
    std::string name = raw;
    if (!name.empty() && name.back() == '/') continue;
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    const bool shared = name == "xl/sharedStrings.xml";
    const bool sheet = !parts.worksheet && name.starts_with("xl/worksheets/sheet") && name.ends_with(".xml");
    if (!shared && !sheet) continue;
    auto text = readEntry(archive.get(), static_cast<zip_uint64_t>(i));
    if (!text) {
      parts.unreadable = true;
    } else if (shared) {
      parts.sharedStrings = std::move(text);
    } else {
      parts.worksheet = std::move(text);
    }
  }
  return parts;
}

// A text past the budget, cut at its last line feed within it, else at the last
// whole character within it.
void fitToBudget(SheetText& sheet) {
  std::string& text = sheet.text;
  if (text.size() <= kAiSheetTextBudget) return;
  sheet.cut = true;
  std::size_t end = text.rfind('\n', kAiSheetTextBudget);
  if (end == std::string::npos || end == 0) {
    end = kAiSheetTextBudget;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  text.resize(end);
}

SheetText plainText(std::string_view bytes) {
  // Only what can reach the prompt is decoded.
  SheetText sheet{validUtf8(bytes.substr(0, kAiSheetTextBudget + 1)), bytes.size() > kAiSheetTextBudget + 1};
  fitToBudget(sheet);
  return sheet;
}

// The sheet's text written cell by cell; it stops a byte or two past the budget,
// which tells that the sheet went on.
class CsvWriter {
 public:
  bool full() const { return csv_.size() > kAiSheetTextBudget; }

  void commas(std::size_t count) { csv_.append(std::min(count, room()), ','); }

  // A cell is quoted when it holds ",", a double quote or a line feed.
  void cell(std::string_view text) {
    if (text.find_first_of(",\"\n") == std::string_view::npos) {
      csv_.append(text.substr(0, room()));
      return;
    }
    csv_ += '"';
    for (std::size_t i = 0; i < text.size() && !full(); ++i) {
      if (text[i] == '"') csv_ += '"';
      csv_ += text[i];
    }
    if (!full()) csv_ += '"';
  }

  void endRow() {
    if (!full()) rowEnd_ = csv_.size();
  }
  void newRow() {
    if (!full()) csv_ += '\n';
  }

  // Cut at the last whole row, or inside the first one when no row fit.
  SheetText text() && {
    SheetText sheet{std::move(csv_), full()};
    if (sheet.cut && rowEnd_ > 0) sheet.text.resize(rowEnd_);
    return sheet;
  }

 private:
  std::size_t room() const { return full() ? 0 : kAiSheetTextBudget + 1 - csv_.size(); }

  std::string csv_;
  std::size_t rowEnd_ = 0;
};

// The indices of the shared strings the kept cells name, ascending.
std::vector<std::int32_t> namedStrings(const std::vector<XlsxCell>& cells) {
  std::vector<std::int32_t> indices;
  for (const XlsxCell& cell : cells) {
    if (cell.shared != kXlsxOwnText) indices.push_back(cell.shared);
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

// Every row has as many cells as the widest row of the whole sheet; rows without
// cells do not appear.
SheetText csvOf(const XlsxSheetCells& sheet, const std::vector<std::int32_t>& indices,
                const std::vector<std::string>& strings) {
  CsvWriter csv;
  std::optional<int> row;
  int column = -1;  // the row's last written cell
  const auto endRow = [&] {
    csv.commas(static_cast<std::size_t>(sheet.widest - 1 - column));
    csv.endRow();
  };
  for (const XlsxCell& cell : sheet.cells) {
    if (csv.full()) break;
    if (row != cell.row) {
      if (row) {
        endRow();
        csv.newRow();
      }
      row = cell.row;
      column = -1;
    }
    csv.commas(static_cast<std::size_t>(cell.column - std::max(column, 0)));
    column = cell.column;
    if (cell.shared == kXlsxOwnText) {
      csv.cell(xlsxXmlTextPrefix(cell.raw, kAiSheetTextBudget + 1));
    } else {
      const auto at = std::lower_bound(indices.begin(), indices.end(), cell.shared);
      csv.cell(strings[static_cast<std::size_t>(at - indices.begin())]);
    }
  }
  if (row) endRow();
  SheetText text = std::move(csv).text();
  text.cut = text.cut || sheet.dropped;
  return text;
}

std::optional<SheetText> xlsxCsv(std::string_view bytes) {
  WorkbookParts parts = partsOf(bytes);
  if (parts.unreadable || !parts.worksheet) return std::nullopt;
  // Any cell past the budget's count of places would start past its end: each
  // written cell but the first adds at least a separator.
  const XlsxSheetCells sheet = xlsxCells(*parts.worksheet, kAiSheetTextBudget + 2);
  if (!sheet.any) return std::nullopt;
  const std::vector<std::int32_t> indices = namedStrings(sheet.cells);
  std::vector<std::string> strings(indices.size());
  if (parts.sharedStrings) strings = xlsxSharedStrings(*parts.sharedStrings, indices, kAiSheetTextBudget + 1);
  parts.sharedStrings.reset();
  SheetText text = csvOf(sheet, indices, strings);
  text.text = validUtf8(text.text);  // the parts' malformed bytes, replaced once for the whole text
  fitToBudget(text);
  return text;
}

}  // namespace

std::optional<SheetText> spreadsheetCsv(std::string_view bytes, std::string_view name) {
  const std::string lower = lowerText(name);
  if (endsWith(lower, ".csv") || endsWith(lower, ".tsv") || endsWith(lower, ".txt")) return plainText(bytes);
  if (endsWith(lower, ".xlsx")) return xlsxCsv(bytes);
  return std::nullopt;
}

}  // namespace voma
