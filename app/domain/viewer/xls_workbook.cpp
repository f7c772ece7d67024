#include "domain/viewer/xls_workbook.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "domain/viewer/compound_file.h"
#include "domain/common/le_bytes.h"
#include "domain/viewer/viewer_text.h"

namespace voma {
namespace {

// Record types of the workbook stream.
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kBiff8 = 0x0600;

struct Record {
  std::uint16_t type = 0;
  std::string_view body;
  std::size_t next = 0;  // offset of the record after it
};

std::optional<Record> recordAt(std::string_view stream, std::size_t offset) {
  const auto type = le::u16(stream, offset);
  const auto size = le::u16(stream, offset + 2);
  if (!type || !size || !le::fits(stream, offset + 4, *size)) return std::nullopt;
  return Record{*type, stream.substr(offset + 4, *size), offset + 4 + *size};
}

// Reads across a record and the CONTINUE records after it. A string's
// characters that run into the next record start there again with their own
// option byte, which says whether they are stored in one byte or two.
class SegmentReader {
 public:
  explicit SegmentReader(std::vector<std::string_view> segments) : segments_(std::move(segments)) {}

  bool ok() const { return ok_; }

  std::uint32_t unsignedOf(int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return value;
  }

  void skip(std::uint64_t count) {
    while (count > 0 && ok_) {
      if (!moveToData()) return;
      const std::uint64_t step = std::min<std::uint64_t>(count, segments_[segment_].size() - at_);
      at_ += step;
      count -= step;
    }
  }

  std::string characters(std::uint32_t count, bool wide) {
    std::u16string units;
    while (count > 0 && ok_) {
      if (at_ == current().size()) {
        if (!nextSegment()) return utf8FromUtf16(units);
        wide = (byte() & 1) != 0;
        continue;
      }
      if (wide) {
        const std::uint8_t low = byte();
        units += static_cast<char16_t>(low | byte() << 8);
      } else {
        units += static_cast<char16_t>(byte());
      }
      --count;
    }
    return utf8FromUtf16(units);
  }

  // A string of the shared table: its length, options, runs and extension.
  std::string richString() {
    const std::uint32_t count = unsignedOf(2);
    const std::uint8_t options = byte();
    const std::uint32_t runs = (options & 0x08) ? unsignedOf(2) : 0;
    const std::uint32_t extension = (options & 0x04) ? unsignedOf(4) : 0;
    std::string text = characters(count, (options & 0x01) != 0);
    skip(4ULL * runs + extension);
    return text;
  }

 private:
  std::string_view current() const { return segment_ < segments_.size() ? segments_[segment_] : std::string_view(); }

  bool nextSegment() {
    if (segment_ + 1 >= segments_.size()) {
      ok_ = false;
      return false;
    }
    ++segment_;
    at_ = 0;
    return true;
  }

  bool moveToData() {
    while (at_ == current().size()) {
      if (!nextSegment()) return false;
    }
    return true;
  }

  std::uint8_t byte() {
    if (!ok_ || !moveToData()) return 0;
    return static_cast<std::uint8_t>(segments_[segment_][at_++]);
  }

  std::vector<std::string_view> segments_;
  std::size_t segment_ = 0;
  std::size_t at_ = 0;
  bool ok_ = true;
};

std::string numberText(double value) {
  if (!std::isfinite(value)) return "#NUM!";
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// A compact number: an integer shifted left twice, or the top of a double;
// the lowest bit asks for a hundredth of it.
double rkValue(std::uint32_t rk) {
  double value = 0;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
  }
  return (rk & 0x01) ? value / 100 : value;
}

double doubleAt(std::string_view body, std::size_t offset) {
  const auto low = le::u32(body, offset);
  const auto high = le::u32(body, offset + 4);
  if (!low || !high) return 0;
  return std::bit_cast<double>(static_cast<std::uint64_t>(*high) << 32 | *low);
}

std::string errorText(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERROR!";
  }
}

struct SheetEntry {
  std::string name;
  std::uint32_t offset = 0;
};

struct Globals {
  std::vector<std::string> strings;
  std::vector<SheetEntry> sheets;
  bool protectedByPassword = false;
};

// The record and the CONTINUE records that follow it.
std::vector<std::string_view> withContinuations(std::string_view stream, const Record& record) {
  std::vector<std::string_view> segments{record.body};
  for (auto next = recordAt(stream, record.next); next && next->type == kContinue; next = recordAt(stream, next->next)) {
    segments.push_back(next->body);
  }
  return segments;
}

std::vector<std::string> sharedStrings(std::string_view stream, const Record& record) {
  SegmentReader reader(withContinuations(stream, record));
  reader.skip(4);
  const std::uint32_t unique = reader.unsignedOf(4);
  std::vector<std::string> strings;
  // Each string takes at least three bytes: a hostile count cannot reserve more.
  strings.reserve(std::min<std::size_t>(unique, stream.size() / 3));
  for (std::uint32_t i = 0; i < unique && reader.ok(); ++i) {
    std::string text = reader.richString();
    if (reader.ok()) strings.push_back(std::move(text));
  }
  return strings;
}

Globals readGlobals(std::string_view stream) {
  Globals globals;
  std::size_t offset = 0;
  while (const auto record = recordAt(stream, offset)) {
    offset = record->next;
    if (record->type == kEof) break;
    if (record->type == kFilePass) {
      globals.protectedByPassword = true;
      break;
    }
    if (record->type == kSst) globals.strings = sharedStrings(stream, *record);
    if (record->type == kBoundSheet && record->body.size() >= 8) {
      const std::uint8_t kind = static_cast<std::uint8_t>(record->body[5]);
      if (kind != 0) continue;  // charts, macro sheets and modules hold no cells
      // Only the first record naming a sheet counts, and only so many sheets:
      // sheet records are short, and a list of them all would not be.
      const std::uint32_t sheetAt = *le::u32(record->body, 0);
      const auto named = [sheetAt](const SheetEntry& sheet) { return sheet.offset == sheetAt; };
      if (globals.sheets.size() == kXlsMostSheets || std::ranges::any_of(globals.sheets, named)) continue;
      SegmentReader name({record->body.substr(6)});
      const std::uint32_t length = name.unsignedOf(1);
      const bool wide = (name.unsignedOf(1) & 1) != 0;
      globals.sheets.push_back({name.characters(length, wide), sheetAt});
    }
  }
  return globals;
}

// What is left for the sheets still to be read.
struct WorkbookBudget {
  std::size_t cells = kXlsMostCells;
  std::size_t textBytes = kXlsCellTextBudget;
};

class SheetBuilder {
 public:
  SheetBuilder(XlsSheet& sheet, WorkbookBudget& budget) : sheet_(sheet), budget_(budget) {}

  void set(std::uint32_t row, std::uint32_t column, std::string text) {
    if (admit(row, column, text.size())) store(row, column, std::move(text));
  }

  // A shared string is named by a short record, so it is copied only once the
  // budget is known to take it.
  void setShared(std::uint32_t row, std::uint32_t column, const std::string& text) {
    if (admit(row, column, text.size())) store(row, column, text);
  }

 private:
  // Takes the cell's share of the budget; cells past a limit mark the sheet.
  bool admit(std::uint32_t row, std::uint32_t column, std::size_t textBytes) {
    if (row >= kXlsMaxRows || column >= kXlsMaxColumns) {
      sheet_.truncated = true;
      return false;
    }
    if (textBytes == 0) return false;
    // The grid is as wide as its widest row for every row, as the page shows it.
    const std::size_t rows = std::max<std::size_t>(sheet_.rows.size(), row + 1);
    const std::size_t width = std::max<std::size_t>(width_, column + 1);
    const std::size_t newCells = rows * width - sheet_.rows.size() * width_;
    const std::size_t oldText = row < sheet_.rows.size() && column < sheet_.rows[row].size() ? sheet_.rows[row][column].size() : 0;
    if (newCells > budget_.cells || textBytes > budget_.textBytes + oldText) {
      sheet_.truncated = true;
      return false;
    }
    budget_.cells -= newCells;
    budget_.textBytes = budget_.textBytes + oldText - textBytes;
    width_ = width;
    return true;
  }

  void store(std::uint32_t row, std::uint32_t column, std::string text) {
    if (sheet_.rows.size() <= row) sheet_.rows.resize(row + 1);
    auto& cells = sheet_.rows[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column] = std::move(text);
  }

  XlsSheet& sheet_;
  WorkbookBudget& budget_;
  std::size_t width_ = 0;
};

// The value of a formula cell: a number, or a kind byte when the last two of
// its eight bytes are all ones (a string follows in its own record).
void readFormula(std::string_view stream, const Record& record, std::uint32_t row, std::uint32_t column,
                 SheetBuilder& sheet) {
  const std::string_view body = record.body;
  if (body.size() < 14) return;
  if (*le::u16(body, 12) != 0xFFFF) {
    sheet.set(row, column, numberText(doubleAt(body, 6)));
    return;
  }
  const auto kind = static_cast<std::uint8_t>(body[6]);
  const auto value = static_cast<std::uint8_t>(body[8]);
  if (kind == 1) sheet.set(row, column, value ? "TRUE" : "FALSE");
  if (kind == 2) sheet.set(row, column, errorText(value));
  if (kind != 0) return;
  const auto next = recordAt(stream, record.next);
  if (!next || next->type != kString) return;
  SegmentReader reader(withContinuations(stream, *next));
  const std::uint32_t length = reader.unsignedOf(2);
  const bool wide = (reader.unsignedOf(1) & 1) != 0;
  sheet.set(row, column, reader.characters(length, wide));
}

void readCell(std::string_view stream, const Record& record, const Globals& globals, SheetBuilder& sheet) {
  const std::string_view body = record.body;
  const auto row = le::u16(body, 0);
  const auto column = le::u16(body, 2);
  if (!row || !column) return;
  switch (record.type) {
    case kLabelSst:
      // Copied only once the budget is known to take it.
      if (const auto index = le::u32(body, 6); index && *index < globals.strings.size()) {
        sheet.setShared(*row, *column, globals.strings[*index]);
      }
      break;
    case kLabel: {
      SegmentReader reader({body.substr(std::min<std::size_t>(6, body.size()))});
      const std::uint32_t length = reader.unsignedOf(2);
      const bool wide = (reader.unsignedOf(1) & 1) != 0;
      sheet.set(*row, *column, reader.characters(length, wide));
      break;
    }
    case kNumber:
      if (body.size() >= 14) sheet.set(*row, *column, numberText(doubleAt(body, 6)));
      break;
    case kRk:
      if (const auto rk = le::u32(body, 6)) sheet.set(*row, *column, numberText(rkValue(*rk)));
      break;
    case kMulRk:
      // Pairs of style and number from the first column on, then the last column.
      for (std::size_t at = 4, c = *column; body.size() >= 2 && at + 6 <= body.size() - 2; at += 6, ++c) {
        sheet.set(*row, static_cast<std::uint32_t>(c), numberText(rkValue(*le::u32(body, at + 2))));
      }
      break;
    case kBoolErr:
      if (body.size() >= 8) {
        const auto value = static_cast<std::uint8_t>(body[6]);
        sheet.set(*row, *column, body[7] ? errorText(value) : (value ? "TRUE" : "FALSE"));
      }
      break;
    case kFormula:
      readFormula(stream, record, *row, *column, sheet);
      break;
    default:
      break;
  }
}

// Reads up to `end`, where the next sheet begins: sheet records pointing into
// one another's cells cannot make the same records be read again and again.
XlsSheet readSheet(std::string_view stream, const SheetEntry& entry, std::size_t end, const Globals& globals,
                   WorkbookBudget& budget) {
  XlsSheet sheet{entry.name, {}, false};
  SheetBuilder builder(sheet, budget);
  const auto bof = recordAt(stream, entry.offset);
  if (!bof || bof->type != kBof) return sheet;
  std::size_t offset = bof->next;
  while (offset < end) {
    const auto record = recordAt(stream, offset);
    if (!record) break;
    offset = record->next;
    if (record->type == kEof || record->type == kBof) break;
    readCell(stream, *record, globals, builder);
  }
  return sheet;
}

}  // namespace

std::optional<std::vector<XlsSheet>> readXlsWorkbook(std::string_view bytes) {
  const auto file = CompoundFile::parse(bytes);
  if (!file) return std::nullopt;
  const auto stream = file->read(u"Workbook");
  if (!stream) return std::nullopt;
  const auto bof = recordAt(*stream, 0);
  if (!bof || bof->type != kBof || le::u16(bof->body, 0) != kBiff8) return std::nullopt;
  const Globals globals = readGlobals(*stream);
  if (globals.protectedByPassword) return std::nullopt;
  // A sheet's cells end where the next sheet, in stream order, begins.
  std::vector<std::size_t> starts;
  for (const SheetEntry& entry : globals.sheets) starts.push_back(entry.offset);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<XlsSheet> sheets;
  WorkbookBudget budget;
  for (const SheetEntry& entry : globals.sheets) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), std::size_t{entry.offset});
    sheets.push_back(readSheet(*stream, entry, next == starts.end() ? stream->size() : *next, globals, budget));
  }
  return sheets;
}

}  // namespace voma
