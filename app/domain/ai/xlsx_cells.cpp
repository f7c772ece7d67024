#include "domain/ai/xlsx_cells.h"

#include <algorithm>
#include <optional>

namespace voma {
namespace {

constexpr std::string_view::size_type npos = std::string_view::npos;

bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

struct Element {
  std::string_view attributes;
  std::string_view content;
  std::size_t end = 0;  // just past the closing tag
};

struct Tag {
  std::string_view open;   // "<c"
  std::string_view close;  // "</c>"
};
constexpr Tag kSi{"<si", "</si>"};
constexpr Tag kT{"<t", "</t>"};
constexpr Tag kC{"<c", "</c>"};

// The next element opened by `tag.open` at or after `from`: its attributes up to
// the first ">", and its content up to the first `tag.close`. With `wordBoundary`
// the name must not go on with a word character ("<c" is not "<col"); without, any
// tag whose name starts so counts ("<t" also opens "<tx>"). With
// `selfClosingSkips` an element whose attributes end in "/" is self-closing and
// never matches.
std::optional<Element> nextElement(std::string_view xml, std::size_t from, Tag tag, bool wordBoundary,
                                   bool selfClosingSkips) {
  const std::string_view open = tag.open;
  const std::string_view close = tag.close;
  for (std::size_t at = xml.find(open, from); at != npos; at = xml.find(open, at + 1)) {
    const std::size_t afterName = at + open.size();
    if (wordBoundary && afterName < xml.size() && isWordChar(xml[afterName])) continue;
    const std::size_t gt = xml.find('>', afterName);
    if (gt == npos) return std::nullopt;
    if (selfClosingSkips && gt > afterName && xml[gt - 1] == '/') {
      // Every opening before this ">" ends at it too, and is as self-closing: a run
      // of "<c" with one "/>" far behind them is passed at once, not once each.
      at = gt;
      continue;
    }
    const std::size_t closing = xml.find(close, gt + 1);
    if (closing == npos) return std::nullopt;  // no later element can close either
    return Element{xml.substr(afterName, gt - afterName), xml.substr(gt + 1, closing - gt - 1), closing + close.size()};
  }
  return std::nullopt;
}

std::optional<std::string_view> firstText(std::string_view xml) {
  const auto t = nextElement(xml, 0, kT, false, false);
  return t ? std::optional(t->content) : std::nullopt;
}

std::optional<std::string_view> firstValue(std::string_view xml) {
  const std::size_t open = xml.find("<v>");
  if (open == npos) return std::nullopt;
  const std::size_t close = xml.find("</v>", open + 3);
  if (close == npos) return std::nullopt;
  return xml.substr(open + 3, close - open - 3);
}

struct CellPlace {
  int row = 0;
  int column = 0;  // from 0
  bool inSheet = true;
};

// The first r="LETTERS DIGITS" in the attributes, read with overflow checks: a
// reference past the sheet's largest size is out of the sheet, whatever its length.
std::optional<CellPlace> placeOf(std::string_view attributes) {
  for (std::size_t at = attributes.find("r=\""); at != npos; at = attributes.find("r=\"", at + 1)) {
    if (at > 0 && isWordChar(attributes[at - 1])) continue;
    std::size_t i = at + 3;
    CellPlace place;
    long long column = 0;
    const std::size_t lettersFrom = i;
    for (; i < attributes.size() && attributes[i] >= 'A' && attributes[i] <= 'Z'; ++i) {
      if (column <= kXlsxLastColumn) column = column * 26 + (attributes[i] - 'A' + 1);
    }
    long long row = 0;
    const std::size_t digitsFrom = i;
    for (; i < attributes.size() && attributes[i] >= '0' && attributes[i] <= '9'; ++i) {
      if (row <= kXlsxLastRow) row = row * 10 + (attributes[i] - '0');
    }
    if (i == lettersFrom || i == digitsFrom || digitsFrom == lettersFrom || i >= attributes.size() ||
        attributes[i] != '"') {
      continue;
    }
    place.inSheet = column <= kXlsxLastColumn && row <= kXlsxLastRow;
    place.column = static_cast<int>(column) - 1;
    place.row = static_cast<int>(row);
    return place;
  }
  return std::nullopt;
}

// A shared-string index; anything that is not an integer in range counts as -1.
long long indexOf(std::string_view value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  if (i == value.size()) return -1;
  long long index = 0;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return -1;
    index = index * 10 + (value[i] - '0');
    if (index > 1'000'000'000LL) return -1;
  }
  return negative ? -index : index;
}

// One pass that copies the text once: replacing in place would move the rest of
// the text at every match, which a cell of nothing but entities makes quadratic.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) return;
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t done = 0;
  for (; at != std::string::npos; at = text.find(from, done)) {
    replaced.append(text, done, at - done);
    replaced += to;
    done = at + from.size();
  }
  replaced.append(text, done);
  text = std::move(replaced);
}

bool samePlace(const XlsxCell& a, const XlsxCell& b) { return a.row == b.row && a.column == b.column; }

// Sorts the cells by place, keeps the latest cell of each place and then the
// first `keep` places.
void settle(XlsxSheetCells& sheet, std::size_t keep) {
  std::vector<XlsxCell>& cells = sheet.cells;
  std::sort(cells.begin(), cells.end(), [](const XlsxCell& a, const XlsxCell& b) {
    if (a.row != b.row) return a.row < b.row;
    if (a.column != b.column) return a.column < b.column;
    return a.order > b.order;  // the latest first: unique keeps it
  });
  cells.erase(std::unique(cells.begin(), cells.end(), samePlace), cells.end());
  if (cells.size() > keep) {
    cells.resize(keep);
    sheet.dropped = true;
  }
}

// Cells are settled whenever twice as many as needed have gathered, so a sheet
// of millions of cells holds at most 2 * keep of them at any time, in any order.
void keepCell(XlsxSheetCells& sheet, const XlsxCell& cell, std::size_t keep) {
  std::vector<XlsxCell>& cells = sheet.cells;
  if (cells.size() == cells.capacity()) cells.reserve(std::min(2 * keep, std::max<std::size_t>(16, 2 * cells.size())));
  cells.push_back(cell);
  if (cells.size() >= 2 * keep) settle(sheet, keep);
}

}  // namespace

std::string xlsxXmlText(std::string_view text) {
  std::string plain(text);
  replaceAll(plain, "&lt;", "<");
  replaceAll(plain, "&gt;", ">");
  replaceAll(plain, "&quot;", "\"");
  replaceAll(plain, "&apos;", "'");
  replaceAll(plain, "&amp;", "&");
  return plain;
}

std::string xlsxXmlTextPrefix(std::string_view text, std::size_t maxBytes) {
  // An entity is at most six bytes for one.
  if (maxBytes < text.size() / 6) text = text.substr(0, maxBytes * 6 + 6);
  std::string plain = xlsxXmlText(text);
  if (plain.size() > maxBytes) plain.resize(maxBytes);
  return plain;
}

std::vector<std::string> xlsxSharedStrings(std::string_view xml, const std::vector<std::int32_t>& indices,
                                           std::size_t maxBytes) {
  std::vector<std::string> strings(indices.size());
  std::size_t next = 0;
  std::int32_t index = 0;
  for (auto si = nextElement(xml, 0, kSi, true, false); si && next < indices.size();
       si = nextElement(xml, si->end, kSi, true, false), ++index) {
    if (index != indices[next]) continue;
    std::string& joined = strings[next++];  // rich-text runs join into one string
    for (auto t = nextElement(si->content, 0, kT, false, false); t && joined.size() < maxBytes;
         t = nextElement(si->content, t->end, kT, false, false)) {
      joined += xlsxXmlTextPrefix(t->content, maxBytes - joined.size());
    }
  }
  return strings;
}

XlsxSheetCells xlsxCells(std::string_view xml, std::size_t keep) {
  keep = std::max<std::size_t>(keep, 1);
  XlsxSheetCells sheet;
  std::uint32_t order = 0;
  for (auto c = nextElement(xml, 0, kC, true, true); c; c = nextElement(xml, c->end, kC, true, true)) {
    const auto place = placeOf(c->attributes);
    if (!place || !place->inSheet || place->column < 0) continue;
    const bool inline_ = c->attributes.find("t=\"inlineStr\"") != npos;
    const auto value = inline_ ? firstText(c->content) : firstValue(c->content);
    if (!value) continue;
    XlsxCell cell{place->row, place->column, order++, kXlsxOwnText, {}};
    if (c->attributes.find("t=\"s\"") != npos) {
      const long long index = indexOf(*value);
      if (index >= 0) cell.shared = static_cast<std::int32_t>(index);  // else the empty text
    } else {
      cell.raw = *value;
    }
    sheet.widest = std::max(sheet.widest, cell.column + 1);
    sheet.any = true;
    keepCell(sheet, cell, keep);
  }
  settle(sheet, keep);
  return sheet;
}

}  // namespace voma
