/*
 * Builds compound files in memory, parses them and compares what read() returns for a stream name
 * with the bytes that went in. Well-formed files come from buildCompoundFile, which places the
 * streams and tables itself. Odd and damaged ones start as a CompoundLayout with hand-written FAT
 * entries, often from chainLayout, which assemble turns into bytes; some are then patched at fixed
 * header or directory offsets. The tests separate two kinds of damage: a broken stream chain
 * shortens that stream, while a table that can't be reached makes parse refuse the file.
 */
#include "domain/viewer/compound_file.h"

#include <gtest/gtest.h>

#include "domain/viewer/tests/compound_samples.h"

namespace voma {
namespace {

using tests::CompoundLayout;
using tests::directoryEntry;
using tests::kEnd;
using tests::tableSector;

// Repeats a run of 23 characters from the seed, so 'a' gives a to w. 23 divides neither 64 nor
// 512, so neighbouring sectors start at different letters and a swapped or repeated one shows up
// in the comparison.
std::string pattern(std::size_t length, char seed) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i % 23);
  return bytes;
}

TEST(CompoundFileTest, HeaderMustBeWholeAndSigned) {
  std::string header = tests::assemble({});
  EXPECT_EQ(header.size(), 512u);
  EXPECT_FALSE(CompoundFile::parse(std::string_view(header).substr(0, 511)));
  const auto empty = CompoundFile::parse(header);
  ASSERT_TRUE(empty);
  // The default layout has kEnd as its first directory sector, so the file is valid but has no
  // entries, not even a root.
  EXPECT_FALSE(empty->read(u"WordDocument"));
  EXPECT_FALSE(empty->read(u"Root Entry"));

  // With the signature alone, the sector shift, the cutoff and the directory's first sector are
  // all zero. That must still parse and simply hold no streams.
  std::string zeros(512, '\0');
  zeros.replace(0, 8, header.substr(0, 8));
  const auto zeroBody = CompoundFile::parse(zeros);
  ASSERT_TRUE(zeroBody);
  EXPECT_FALSE(zeroBody->read(u""));
  EXPECT_FALSE(zeroBody->read(u"WordDocument"));

  header[0] = 'X';
  EXPECT_FALSE(CompoundFile::parse(header));
}

TEST(CompoundFileTest, StreamsComeFromSectorsOrTheMiniStreamBySize) {
  struct Row {
    std::size_t length;
    std::uint16_t shift;
  };
  // The lengths sit on the edges: 64 bytes fill one mini sector and 65 need a second; 4095 is the
  // last length below the cutoff and 4096 the first stored in sectors. Shift 12 repeats this with
  // 4096-byte sectors. Length 0 must read as an empty stream, not as a missing one.
  for (const Row row : {Row{0, 9}, Row{1, 9}, Row{64, 9}, Row{65, 9}, Row{4095, 9}, Row{4096, 9}, Row{10000, 9},
                        Row{100, 12}, Row{4096, 12}, Row{9000, 12}}) {
    const std::string small = pattern(row.length, 'a');
    const std::string other = pattern(5000, 'A');
    const std::string bytes = tests::buildCompoundFile({{u"One", small}, {u"Two", other}}, row.shift);
    const auto file = CompoundFile::parse(bytes);
    ASSERT_TRUE(file) << row.length;
    EXPECT_EQ(file->sectorSize(), std::uint64_t{1} << row.shift);
    EXPECT_EQ(file->read(u"One"), small) << row.length << " / " << row.shift;
    EXPECT_EQ(file->read(u"Two"), other);
    // Stream names are matched with their case.
    EXPECT_FALSE(file->read(u"one"));
  }
}

TEST(CompoundFileTest, LargeFilesListTheirFatSectorsInDifatSectors) {
  // 109 FAT sectors in the header cover about 7 MB of 512-byte sectors.
  const std::string big = pattern(9u << 20, 'a');
  // 9 MiB takes 18,432 sectors. With the small stream, the directory and the tables this comes to
  // 146 FAT sectors: 109 listed in the header and 37 in one DIFAT sector.
  const std::string bytes = tests::buildCompoundFile({{u"Big", big}, {u"Small", "tiny"}});
  // Offset 68 holds the first DIFAT sector. Were it kEnd, the sample would be too small and the
  // test would pass without following that chain.
  ASSERT_NE(bytes.substr(68, 4), tests::u32Bytes(kEnd));
  const auto file = CompoundFile::parse(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read(u"Big"), big);
  EXPECT_EQ(file->read(u"Small"), "tiny");
}

TEST(CompoundFileTest, CutoffDecidesWhereAStreamIsRead) {
  // The same 4096 bytes sit both in sectors and in the mini stream, with different
  // contents: the entry's size against the cutoff decides which is read.
  const std::string big = pattern(4096, 'a');
  const std::string bytes = tests::buildCompoundFile({{u"Big", big}, {u"Small", pattern(100, 'M')}});
  for (const std::uint32_t size : {4096u, 4095u}) {
    std::string patched = bytes;
    // A directory slot begins with its name, so the match is also the start of the slot, and its
    // size field lies 120 bytes on.
    const std::size_t slot = patched.find(tests::utf16Bytes(u"Big"));
    // The start field stays 0. It means FAT sector 0 for size 4096, but mini sector 0 for size
    // 4095.
    tests::putU32(patched, slot + 120, size);
    const auto file = CompoundFile::parse(patched);
    ASSERT_TRUE(file);
    const auto read = file->read(u"Big");
    ASSERT_TRUE(read);
    if (size == 4096) {
      EXPECT_EQ(*read, big);
    } else {
      // Mini sector 0 onward is the small stream's bytes; its chain ends after them.
      EXPECT_EQ(read->substr(0, 100), pattern(100, 'M'));
      // The small stream's 100 bytes occupy two mini sectors, so its chain runs out long before
      // the claimed size.
      EXPECT_LT(read->size(), 4095u);
    }
  }
}

TEST(CompoundFileTest, FourKibibyteSectorsStartAfterAWholeSectorOfHeader) {
  CompoundLayout layout;
  layout.sectorShift = 12;
  layout.fatSectorCount = 1;
  // The FAT comes last here: sector 0 is data, 1 the directory, 2 the FAT. Sector 0 starts at byte
  // 4096, not right behind the 512 header bytes, so a wrong start would show as zeros in the
  // stream.
  layout.headerDifat = {2};
  layout.firstDirectorySector = 1;
  layout.miniStreamCutoff = 0;
  layout.sectors = {std::string(4096, 'S'),
                    directoryEntry(u"Root Entry", 5, kEnd, 0) + directoryEntry(u"Data", 2, 0, 4096),
                    tableSector({kEnd, kEnd, 0xFFFFFFFD}, 4096)};
  const std::string bytes = tests::assemble(layout);
  const auto file = CompoundFile::parse(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read(u"Data"), std::string(4096, 'S'));
}

// One FAT sector (sector 0), the directory in sector 1, data sectors after it.
CompoundLayout chainLayout(const std::vector<std::uint32_t>& fat, std::uint32_t start, std::uint32_t size) {
  CompoundLayout layout;
  layout.fatSectorCount = 1;
  layout.headerDifat = {0};
  layout.firstDirectorySector = 1;
  // A cutoff of 0 sends streams of every size through the FAT, as this layout has no mini stream.
  layout.miniStreamCutoff = 0;
  layout.sectors = {tableSector(fat), directoryEntry(u"Root Entry", 5, kEnd, 0) + directoryEntry(u"S", 2, start, size)};
  // Sectors 2 to 5 are filled with one letter each, so a result shows which sectors were read and
  // in what order.
  for (char c = 'a'; c <= 'd'; ++c) layout.sectors.push_back(std::string(512, c));
  return layout;
}

TEST(CompoundFileTest, DamagedChainsGiveShorterStreams) {
  struct Row {
    const char* what;
    std::vector<std::uint32_t> fat;
    std::uint32_t start;
    std::uint32_t size;
    std::string expected;
  };
  const std::uint32_t fatSector = 0xFFFFFFFD;
  // The index in each fat list is the sector number and the value its successor; entries not given
  // are free. A sector is kept before its successor is looked at, so a loop or a bad link still
  // yields the sectors up to it. Start 77 falls inside the 128-entry table but past the file's six
  // sectors.
  const std::vector<Row> rows{
      {"whole chain", {fatSector, kEnd, 3, 4, kEnd}, 2, 1536, std::string(512, 'a') + std::string(512, 'b') + std::string(512, 'c')},
      {"size cuts", {fatSector, kEnd, 3, 4, kEnd}, 2, 700, std::string(512, 'a') + std::string(188, 'b')},
      {"loop to itself", {fatSector, kEnd, 2}, 2, 5000, std::string(512, 'a')},
      {"loop of two", {fatSector, kEnd, 3, 2}, 2, 5000, std::string(512, 'a') + std::string(512, 'b')},
      {"outside the table", {fatSector, kEnd, 3, 900}, 2, 5000, std::string(512, 'a') + std::string(512, 'b')},
      {"free ends", {fatSector, kEnd, 0xFFFFFFFF}, 2, 5000, std::string(512, 'a')},
      {"start outside", {fatSector, kEnd}, 77, 5000, ""},
      {"size zero", {fatSector, kEnd, kEnd}, 2, 0, ""},
  };
  for (const Row& row : rows) {
    const std::string bytes = tests::assemble(chainLayout(row.fat, row.start, row.size));
    const auto file = CompoundFile::parse(bytes);
    ASSERT_TRUE(file) << row.what;
    // A missing stream wouldn't equal the empty string, so a bad start must give an empty stream
    // and not none.
    EXPECT_EQ(file->read(u"S"), row.expected) << row.what;
  }
}

TEST(CompoundFileTest, SectorPastTheDataEndsTheStream) {
  std::string bytes = tests::assemble(chainLayout({0xFFFFFFFD, kEnd, 3, 4, 5, kEnd}, 2, 4000));
  // Removes 612 bytes: the 512 of sector 5 and the last 100 of sector 4, which leaves 412 of its
  // 512.
  bytes.resize(bytes.size() - 512 - 100);  // sector 5 gone, sector 4 cut short
  const auto file = CompoundFile::parse(bytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read(u"S"), std::string(512, 'a') + std::string(512, 'b') + std::string(412, 'c'));
}

TEST(CompoundFileTest, LaterStreamOfTheSameNameWins) {
  CompoundLayout layout = chainLayout({0xFFFFFFFD, kEnd, kEnd, kEnd}, 2, 512);
  // The directory sector now holds root, S at sector 2, S at sector 3 and X, four slots of 128
  // bytes that fill it exactly.
  layout.sectors[1] += directoryEntry(u"S", 2, 3, 512) + directoryEntry(u"X", 1, 3, 512);
  const std::string fileBytes = tests::assemble(layout);
  const auto file = CompoundFile::parse(fileBytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read(u"S"), std::string(512, 'b'));
  EXPECT_FALSE(file->read(u"X"));  // a storage, not a stream

  // A slot whose name length counts no more than the terminating zero is skipped.
  tests::putU16(layout.sectors[1], 128 + 64, 1);
  // Slots 1 and 2 are the two entries named S, so after both changes the name can't be found, nor
  // can an empty one.
  tests::putU16(layout.sectors[1], 256 + 64, 0);
  const std::string unnamedBytes = tests::assemble(layout);
  const auto unnamed = CompoundFile::parse(unnamedBytes);
  ASSERT_TRUE(unnamed);
  EXPECT_FALSE(unnamed->read(u"S"));
  EXPECT_FALSE(unnamed->read(u""));
}

TEST(CompoundFileTest, TablesPointingOutsideTheDataGiveNoFile) {
  CompoundLayout fatOutside = chainLayout({0xFFFFFFFD, kEnd}, 2, 0);
  fatOutside.headerDifat = {4000};
  const std::string fatOutsideBytes = tests::assemble(fatOutside);
  EXPECT_FALSE(CompoundFile::parse(fatOutsideBytes));

  // FAT sectors beyond those the data needs are never read: they could only
  // describe sectors past its end.
  CompoundLayout extraFat = chainLayout({0xFFFFFFFD, kEnd, kEnd}, 2, 512);
  // The second FAT sector would lie far outside the file, but the first already describes 128
  // sectors and the file has six.
  extraFat.headerDifat = {0, 4000};
  extraFat.fatSectorCount = 2;
  const std::string forgivenBytes = tests::assemble(extraFat);
  const auto forgiven = CompoundFile::parse(forgivenBytes);
  ASSERT_TRUE(forgiven);
  EXPECT_EQ(forgiven->read(u"S"), std::string(512, 'a'));

  CompoundLayout miniFatOutside = chainLayout({0xFFFFFFFD, kEnd}, 2, 0);
  // No stream needs the mini FAT here, yet a first sector outside the data is enough to refuse the
  // file.
  miniFatOutside.firstMiniFatSector = 90;
  miniFatOutside.miniFatSectorCount = 1;
  const std::string miniFatOutsideBytes = tests::assemble(miniFatOutside);
  EXPECT_FALSE(CompoundFile::parse(miniFatOutsideBytes));

  // With a sector shift of 63 every sector lies past any data, and the offset of
  // all but sector 0 overflows 64 bits.
  std::string huge = tests::assemble(chainLayout({0xFFFFFFFD, kEnd}, 2, 0));
  tests::putU16(huge, 30, 63);
  EXPECT_FALSE(CompoundFile::parse(huge));
  // Offset 76 is the header's first FAT sector number. Sector 1 would start at 2 times 2^63, which
  // wraps to 0 in 64 bits and would seem to lie inside the data.
  tests::putU32(huge, 76, 1);
  EXPECT_FALSE(CompoundFile::parse(huge));
}

TEST(CompoundFileTest, DifatChainEndsWhateverTheHeaderClaims) {
  // The DIFAT sector 1 names FAT sector 0 and then itself as the next DIFAT sector,
  // and the header claims four billion DIFAT sectors.
  CompoundLayout layout;
  layout.fatSectorCount = 0xFFFFFFFF;
  layout.firstDifatSector = 1;
  layout.difatSectorCount = 0xFFFFFFFF;
  layout.firstDirectorySector = 2;
  layout.miniStreamCutoff = 0;
  // A 512-byte DIFAT sector has 127 FAT sector numbers and, in the last entry, the next DIFAT
  // sector. All 127 name sector 0, and headerDifat is empty, so the FAT can be reached through
  // this sector alone.
  std::vector<std::uint32_t> difat(128, 0);
  difat[127] = 1;
  layout.sectors = {tableSector({0xFFFFFFFD, 0xFFFFFFFC, kEnd, kEnd}), tableSector(difat),
                    directoryEntry(u"Root Entry", 5, kEnd, 0) + directoryEntry(u"S", 2, 3, 512),
                    std::string(512, 'z')};
  const std::string fileBytes = tests::assemble(layout);
  const auto file = CompoundFile::parse(fileBytes);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read(u"S"), std::string(512, 'z'));
}

TEST(CompoundFileTest, DirectoryNamesStayInsideTheirField) {
  CompoundLayout layout = chainLayout({0xFFFFFFFD, kEnd, kEnd}, 2, 512);
  tests::putU16(layout.sectors[1], 128 + 64, 0xFFFF);  // the stream "S" claims a 65,535-byte name
  const std::string fileBytes = tests::assemble(layout);
  const auto file = CompoundFile::parse(fileBytes);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->read(u"S"));
  // The claimed length is held to the 64-byte name field, so the name becomes all 32 units: S and
  // 31 zeros.
  EXPECT_EQ(file->read(std::u16string(u"S") + std::u16string(31, u'\0')), std::string(512, 'a'));
}

}  // namespace
}  // namespace voma
