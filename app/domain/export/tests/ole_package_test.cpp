/*
 * Checks the compound file that wraps an attachment for embedding in a workbook, by reading its
 * header, allocation table (FAT) and directory at raw offsets. The layout is a 4096-byte header,
 * the directory in sector 0, three streams from sector 1 on, and the FAT last. The helpers turn
 * sector and entry numbers into file offsets, so they hold only for this layout.
 */
#include "domain/export/ole_package.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "domain/common/le_bytes.h"

namespace voma {
namespace {

std::uint32_t le32(const std::string& bytes, std::size_t at) { return le::u32(bytes, at).value(); }

// The header fills the first 4096 bytes, so sector n starts at (n + 1) × 4096. Entry 3 of a FAT in
// sector 4 is at 5 × 4096 + 12 = 20492.
std::uint32_t fatEntry(const std::string& file, std::uint32_t fatSector, std::uint32_t index) {
  return le32(file, (fatSector + 1) * 4096 + 4 * index);
}

// Directory entries are 128 bytes long, with the start sector at 116 and the size at 120.
std::uint32_t directoryStart(const std::string& file, int entry) { return le32(file, 4096 + entry * 128 + 116); }
std::uint32_t directorySize(const std::string& file, int entry) { return le32(file, 4096 + entry * 128 + 120); }

TEST(OlePackage, LabelsKeepOnlyAsciiLettersAndDigitsOfTheExtension) {
  // A name without a dot counts as its own extension, case is kept, and if nothing usable remains
  // the dot goes too.
  const std::pair<std::string, std::string> rows[] = {
      {"Receipt 05.PDF", "attachment.PDF"}, {"scan", "attachment.scan"}, {"数据.表", "attachment"},
      {"end.", "attachment"},               {"a.t-x_t", "attachment.txt"}, {"", "attachment"},
  };
  for (const auto& [name, label] : rows) EXPECT_EQ(olePackageLabel(name), label) << name;
}

TEST(OlePackage, SmallFileTakesOneSectorPerStream) {
  const std::string file = xlsxOlePackage("a.txt", "0123456789");
  // Six blocks of 4096: header, directory, three streams, FAT.
  ASSERT_EQ(file.size(), 24576u);
  EXPECT_EQ(file.substr(0, 8), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  EXPECT_EQ(le32(file, 44), 1u);           // one FAT sector
  EXPECT_EQ(le32(file, 76), 4u);           // ... at sector 4
  EXPECT_EQ(le32(file, 80), 0xFFFFFFFFu);  // no second one
  EXPECT_EQ(fatEntry(file, 4, 0), 0xFFFFFFFEu);
  // 0xFFFFFFFE ends a chain, 0xFFFFFFFD marks a FAT sector and 0xFFFFFFFF a free one.
  for (std::uint32_t s = 1; s <= 3; ++s) EXPECT_EQ(fatEntry(file, 4, s), 0xFFFFFFFEu) << s;
  EXPECT_EQ(fatEntry(file, 4, 4), 0xFFFFFFFDu);
  for (std::uint32_t s = 5; s < 1024; ++s) ASSERT_EQ(fatEntry(file, 4, s), 0xFFFFFFFFu) << s;
  for (int entry = 1; entry <= 3; ++entry) {
    EXPECT_EQ(directoryStart(file, entry), static_cast<std::uint32_t>(entry));
    // Short streams are padded to 4096, since the format puts smaller ones in a mini stream. The
    // root entry starting at 0xFFFFFFFE shows that there is none.
    EXPECT_EQ(directorySize(file, entry), 4096u);
  }
  EXPECT_EQ(directoryStart(file, 0), 0xFFFFFFFEu);
  // The native stream: its length, then the label three times around the file.
  const std::size_t native = 4 * 4096;
  const std::string label = std::string("attachment.txt") + '\0';
  // The explicit lengths matter: a plain literal would end at its first NUL. 0x0F is the label's
  // 15 bytes with its NUL, 0x0A the ten bytes of content.
  const std::string expected = std::string("\x02\x00", 2) + label + label + std::string("\x00\x00\x03\x00", 4) +
                               std::string("\x0F\x00\x00\x00", 4) + label + std::string("\x0A\x00\x00\x00", 4) +
                               "0123456789";
  EXPECT_EQ(le32(file, native), expected.size());
  EXPECT_EQ(file.substr(native + 4, expected.size()), expected);
}

TEST(OlePackage, LargerNativeStreamChainsItsSectors) {
  const std::string file = xlsxOlePackage("a.txt", std::string(5000, 'z'));
  // 5063 bytes need sectors 3 and 4, which pushes the FAT to sector 5. Above 4096 the directory
  // holds the true size, without padding.
  const std::uint32_t nativeSize = 5000 + 14 + 4 + 3 * 15;  // the temporary path's length included
  EXPECT_EQ(directorySize(file, 3), nativeSize);
  EXPECT_EQ(directoryStart(file, 3), 3u);
  EXPECT_EQ(le32(file, 76), 5u);
  EXPECT_EQ(fatEntry(file, 5, 3), 4u);
  EXPECT_EQ(fatEntry(file, 5, 4), 0xFFFFFFFEu);
  EXPECT_EQ(fatEntry(file, 5, 5), 0xFFFFFFFDu);
  EXPECT_EQ(file.size(), 7u * 4096);
}

TEST(OlePackage, SizeMatchesTheBuiltFile) {
  // With 63 bytes of framing, 4032 gives 4095, which is padded, and 4033 gives exactly 4096.
  for (std::size_t size : {0u, 10u, 4032u, 4033u, 5000u, 70000u}) {
    EXPECT_EQ(olePackageSize("x.bin", size), xlsxOlePackage("x.bin", std::string(size, 'q')).size()) << size;
  }
}

TEST(OlePackage, FileNeedingMoreFatSectorsThanTheHeaderHoldsIsRefused) {
  // 109 FAT sectors cover 111,506 stream sectors; "a.txt" adds 63 bytes of native framing.
  const std::uint64_t largest = 111504ull * 4096 - 63;
  // The last 2 are the header and the directory. One byte more needs another sector, which the 109
  // × 1024 FAT entries no longer cover.
  EXPECT_EQ(olePackageSize("a.txt", largest), (111506ull + 109 + 2) * 4096);
  try {
    olePackageSize("a.txt", largest + 1);
    FAIL() << "expected a refusal";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Attachment is too large for the OLE package");
  }
}

}  // namespace
}  // namespace voma
