#pragma once
// Legacy Excel workbooks built record by record for the tests: a workbook
// stream of globals and sheets, wrapped in a compound file.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/viewer/tests/compound_samples.h"

namespace voma::tests::xls {

using tests::putU16;
using tests::putU32;

inline std::string u16(std::uint16_t value) {
  std::string bytes;
  putU16(bytes, 0, value);
  return bytes;
}
inline std::string u32(std::uint32_t value) { return tests::u32Bytes(value); }
inline std::string f64(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return u32(static_cast<std::uint32_t>(bits)) + u32(static_cast<std::uint32_t>(bits >> 32));
}
inline std::string record(std::uint16_t type, const std::string& body) { return u16(type) + u16(static_cast<std::uint16_t>(body.size())) + body; }
inline std::string bof(std::uint16_t version = 0x0600) { return record(0x0809, u16(version) + u16(0x0010) + std::string(12, '\0')); }
inline std::string eof() { return record(0x000A, ""); }
inline std::string cell(std::uint16_t row, std::uint16_t column) { return u16(row) + u16(column) + u16(15); }
// A string as cells and the shared table store it: 8-bit characters or UTF-16.
inline std::string compressed(const std::string& text) { return std::string(1, '\0') + text; }
inline std::string wide(std::u16string_view text) { return std::string(1, '\1') + tests::utf16Bytes(text); }

struct Sheet {
  std::string name;
  std::string cells;  // the records between the sheet's BOF and EOF
  std::uint8_t kind = 0;
};

// A workbook stream: globals (with the shared strings records given) and sheets.
inline std::string workbookStream(const std::string& globals, const std::vector<Sheet>& sheets) {
  std::string head = bof() + globals;
  std::vector<std::string> entries;
  std::size_t entriesSize = 0;
  for (const Sheet& sheet : sheets) {
    entries.push_back(std::string(1, '\0') + std::string(1, static_cast<char>(sheet.kind)) +
                      std::string(1, static_cast<char>(sheet.name.size())) + compressed(sheet.name));
    entriesSize += 4 + 4 + entries.back().size();
  }
  std::size_t offset = head.size() + entriesSize + 4;  // after the globals' EOF
  std::string stream = head;
  std::string bodies;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    stream += record(0x0085, u32(static_cast<std::uint32_t>(offset)) + entries[i]);
    const std::string body = bof() + sheets[i].cells + eof();
    bodies += body;
    offset += body.size();
  }
  return stream + eof() + bodies;
}

inline std::string workbookFile(const std::string& stream) { return tests::buildCompoundFile({{u"Workbook", stream}}); }

}  // namespace voma::tests::xls
