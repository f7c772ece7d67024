#include "domain/ai/spreadsheet_csv.h"

#include <zip.h>

#include <QString>
#include <memory>

#include "domain/ai/xlsx_cells.h"
#include "domain/common/text_fold.h"

namespace voma {
namespace {

// A sheet whose rows times widest row pass this makes no prompt text: a sparse
// sheet with one cell at XFD on every row would otherwise fill the memory.
constexpr std::size_t kCsvCellLimit = 16u << 20;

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

void appendCell(std::string& csv, const std::string& cell) {
  if (cell.find_first_of(",\"\n") == std::string::npos) {
    csv += cell;
    return;
  }
  csv += '"';
  for (char c : cell) {
    if (c == '"') csv += '"';
    csv += c;
  }
  csv += '"';
}

std::optional<std::string> csvOf(const XlsxCells& cells) {
  int widest = 0;
  for (const auto& [row, columns] : cells) widest = std::max(widest, columns.rbegin()->first + 1);
  if (cells.size() * static_cast<std::size_t>(widest) > kCsvCellLimit) return std::nullopt;
  std::string csv;
  for (const auto& [row, columns] : cells) {
    if (!csv.empty()) csv += '\n';
    for (int column = 0; column < widest; ++column) {
      if (column > 0) csv += ',';
      if (const auto cell = columns.find(column); cell != columns.end()) appendCell(csv, cell->second);
    }
  }
  return csv;
}

std::optional<std::string> xlsxCsv(std::string_view bytes) {
  const WorkbookParts parts = partsOf(bytes);
  if (parts.unreadable || !parts.worksheet) return std::nullopt;
  const std::vector<std::string> shared =
      parts.sharedStrings ? xlsxSharedStrings(*parts.sharedStrings) : std::vector<std::string>{};
  const XlsxCells cells = xlsxCells(*parts.worksheet, shared);
  if (cells.empty()) return std::nullopt;
  auto csv = csvOf(cells);
  if (csv) *csv = validUtf8(*csv);  // the parts' malformed bytes, replaced once for the whole text
  return csv;
}

}  // namespace

std::optional<std::string> spreadsheetCsv(std::string_view bytes, std::string_view name) {
  const std::string lower = lowerText(name);
  if (endsWith(lower, ".csv") || endsWith(lower, ".tsv") || endsWith(lower, ".txt")) return validUtf8(bytes);
  if (endsWith(lower, ".xlsx")) return xlsxCsv(bytes);
  return std::nullopt;
}

}  // namespace voma
