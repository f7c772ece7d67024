/*
 * Pins the little-endian readers and writers against hand-written bytes: numbers put at an offset
 * or appended must read back low byte first, and a read beyond the data must give no value while a
 * slice is cut to what is there.
 */
#include "domain/common/le_bytes.h"

#include <gtest/gtest.h>

#include <limits>

namespace voma {
namespace {

TEST(LeBytes, WrittenNumbersReadBackLowByteFirst) {
  std::string out(4, '\0');
  le::put16(out, 0, 0xBEEF);
  le::put16(out, 2, 0x0102);
  EXPECT_EQ(out, std::string("\xEF\xBE\x02\x01", 4));
  le::append32(out, 0xFFFFFFFE);
  le::append16(out, 7);
  EXPECT_EQ(le::u32(out, 4), 0xFFFFFFFEu);
  EXPECT_EQ(le::u16(out, 8), 7u);
  std::string wide(8, '\0');
  le::put64(wide, 0, 0x1122334455667788ull);
  EXPECT_EQ(le::u32(wide, 0), 0x55667788u);
  EXPECT_EQ(le::u32(wide, 4), 0x11223344u);
}

// A read that would reach past the data fails, however far off its offset is.
TEST(LeBytes, ReadsPastTheEndFail) {
  const std::string data("\x01\x02\x03\x04\x05", 5);
  // Two below 2^64, so that adding a read's size wraps: kFar + 2 is 0 and kFar + 4 is 2. A bounds
  // check of the form offset + size <= length would let such an offset through.
  constexpr std::uint64_t kFar = std::numeric_limits<std::uint64_t>::max() - 1;
  struct Row {
    std::uint64_t offset;
    bool u16Reads;
    bool u32Reads;
  };
  for (const Row row : {Row{0, true, true}, Row{1, true, true}, Row{2, true, false}, Row{3, true, false},
                        Row{4, false, false}, Row{5, false, false}, Row{kFar, false, false}}) {
    SCOPED_TRACE(row.offset);
    EXPECT_EQ(le::u16(data, row.offset).has_value(), row.u16Reads);
    EXPECT_EQ(le::u32(data, row.offset).has_value(), row.u32Reads);
  }
  EXPECT_EQ(le::u32(data, 1), 0x05040302u);
  EXPECT_EQ(le::clippedSlice(data, 3, kFar), "\x04\x05");
  EXPECT_TRUE(le::clippedSlice(data, kFar, 2).empty());
}

}  // namespace
}  // namespace voma
