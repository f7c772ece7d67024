/*
 * Reads the tables of a compound file in a fixed order, each step resting on the one before: the
 * DIFAT names the FAT's sectors, the FAT links the sectors of the mini FAT and the directory, and
 * the directory gives the streams and the root entry. The root's own chain becomes the mini
 * stream, kept as a copy, while ordinary sectors are still read from the caller's bytes. A table
 * sector that cannot be read fails the parse; a broken directory or stream chain only ends early.
 * After parsing, read picks one of two chain walks by the stream's size.
 */
#include "domain/viewer/compound_file.h"

#include "domain/common/le_bytes.h"
#include "domain/viewer/viewer_text.h"

namespace voma {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint64_t kHeaderSize = 512;
constexpr std::uint64_t kMiniSectorSize = 64;
constexpr std::uint64_t kDirEntrySize = 128;
constexpr std::uint64_t kNameFieldSize = 64;
constexpr int kHeaderDifatEntries = 109;
constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

bool endsChain(std::uint32_t sector) { return sector == kEndOfChain || sector == kFreeSector; }

// Rounds up without adding to length first, so a length near the 64-bit limit cannot wrap: 130
// bytes in units of 64 give 2 + 1 = 3. A unit of 0 gives 0 instead of a division by zero.
std::uint64_t unitsFor(std::uint64_t length, std::uint64_t unit) {
  return unit == 0 ? 0 : length / unit + (length % unit != 0 ? 1 : 0);
}

// Walks an allocation table from start, handing each unit to take (which answers
// false to end the walk). Ends at an end marker, a number outside the table, the
// first repeated unit, or after maxSteps units.
template <typename Take>
void walkTable(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t maxSteps, Take take) {
  std::vector<bool> seen(table.size(), false);
  std::uint32_t unit = start;
  for (std::uint64_t steps = 0; steps < maxSteps; ++steps) {
    if (endsChain(unit) || unit >= table.size() || seen[unit]) return;
    seen[unit] = true;
    if (!take(unit)) return;
    unit = table[unit];
  }
}

}  // namespace

std::optional<CompoundFile> CompoundFile::parse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || !bytes.starts_with(kSignature)) return std::nullopt;
  CompoundFile file;
  file.data_ = bytes;
  const std::uint16_t shift = *le::u16(bytes, 30);
  // Shifting by 64 or more is undefined, so such a header gets a sector size of 0; no FAT sectors
  // are needed then and every chain comes out empty. A shift of 9 gives 512.
  file.sectorSize_ = shift > 63 ? 0 : std::uint64_t{1} << shift;
  file.miniStreamCutoff_ = *le::u32(bytes, 56);

  std::vector<std::uint32_t> difat;
  if (!file.readDifat(difat) || !file.readFat(difat) || !file.readMiniFat()) return std::nullopt;
  file.readDirectory();
  return file;
}

std::uint64_t CompoundFile::sectorsInData() const { return unitsFor(data_.size(), sectorSize_); }

std::optional<std::string_view> CompoundFile::sectorBytes(std::uint32_t sector) const {
  std::uint64_t offset = 0;
  // The header takes up the place before sector 0, hence the + 1: with 512-byte sectors, sector 0
  // starts at 512 and sector 2 at 1536. A huge sector size can overflow the product.
  if (__builtin_mul_overflow(std::uint64_t{sector} + 1, sectorSize_, &offset)) return std::nullopt;
  if (!le::fits(data_, offset, sectorSize_)) return std::nullopt;
  return data_.substr(offset, sectorSize_);
}

// The FAT's own sector numbers: the header's list, then the DIFAT chain. The list
// stops once its FAT sectors describe every sector the data can hold: entries
// beyond that would only describe sectors past the end, and a header claiming
// billions of FAT sectors must not make the FAT larger than the file.
bool CompoundFile::readDifat(std::vector<std::uint32_t>& difat) const {
  const std::uint32_t fatSectors = *le::u32(data_, 44);
  const std::uint64_t perSector = sectorSize_ / 4;
  // With 512-byte sectors a FAT sector holds 128 entries, so 100000 bytes make 196 sectors and
  // need 2 FAT sectors.
  const std::uint64_t needed = unitsFor(sectorsInData(), perSector);
  for (int i = 0; i < kHeaderDifatEntries && difat.size() < fatSectors && difat.size() < needed; ++i) {
    const std::uint32_t entry = *le::u32(data_, 76 + 4 * static_cast<std::uint64_t>(i));
    if (entry == kFreeSector) break;
    difat.push_back(entry);
  }

  const std::uint32_t difatSectors = *le::u32(data_, 72);
  std::vector<bool> seen(sectorsInData(), false);
  std::uint32_t sector = *le::u32(data_, 68);
  for (std::uint64_t steps = 0; steps < difatSectors && sector != kEndOfChain && difat.size() < needed; ++steps) {
    const auto bytes = sectorBytes(sector);
    if (!bytes || perSector == 0) return false;
    if (seen[sector]) break;  // a sector that reads whole lies inside the data
    seen[sector] = true;
    // The last slot is left out, as it links to the next DIFAT sector: 512 bytes give 127 entries
    // and the link in slot 127. Free entries are skipped here, whereas the first one in the
    // header's list ends that list.
    for (std::uint64_t j = 0; j + 1 < perSector && difat.size() < needed; ++j) {
      const std::uint32_t entry = *le::u32(*bytes, 4 * j);
      if (entry != kFreeSector) difat.push_back(entry);
    }
    sector = *le::u32(*bytes, 4 * (perSector - 1));
  }
  return true;
}

bool CompoundFile::readFat(const std::vector<std::uint32_t>& difat) {
  const std::uint64_t perSector = sectorSize_ / 4;
  for (const std::uint32_t sector : difat) {
    const auto bytes = sectorBytes(sector);
    if (!bytes) return false;
    // Appending in DIFAT order makes the index in fat_ the sector number: with 128 entries to a
    // sector, fat_[130] is slot 2 of the second FAT sector.
    for (std::uint64_t j = 0; j < perSector; ++j) fat_.push_back(*le::u32(*bytes, 4 * j));
  }
  return true;
}

bool CompoundFile::readMiniFat() {
  const std::uint32_t miniFatSectors = *le::u32(data_, 64);
  const std::uint64_t perSector = sectorSize_ / 4;
  std::vector<bool> seen(fat_.size(), false);
  std::uint32_t sector = *le::u32(data_, 60);
  for (std::uint64_t steps = 0; steps < miniFatSectors && sector != kEndOfChain; ++steps) {
    if (sector < seen.size()) {
      if (seen[sector]) break;
      seen[sector] = true;
    }
    const auto bytes = sectorBytes(sector);
    if (!bytes) return false;
    for (std::uint64_t j = 0; j < perSector; ++j) miniFat_.push_back(*le::u32(*bytes, 4 * j));
    // A sector the FAT does not describe has no known successor, so its entries are kept and the
    // walk ends.
    if (sector >= fat_.size()) break;
    sector = fat_[sector];
  }
  return true;
}

std::string CompoundFile::followChain(std::uint32_t start, std::uint64_t size) const {
  // A size of 0 means the length is unknown; the walk may then take as many sectors as the data
  // holds.
  const std::uint64_t maxSteps = size > 0 ? unitsFor(size, sectorSize_) : sectorsInData();
  std::string out;
  // The size comes from the file, so the reservation is capped by the data actually present.
  if (size > 0) out.reserve(std::min<std::uint64_t>(size, data_.size()));
  walkTable(fat_, start, maxSteps, [&](std::uint32_t sector) {
    std::uint64_t offset = 0;
    // Only the start of the sector is tested, so a last sector cut short by the end of the data
    // still reaches the slice below.
    if (__builtin_mul_overflow(std::uint64_t{sector} + 1, sectorSize_, &offset) || offset >= data_.size()) {
      return false;
    }
    out += le::clippedSlice(data_, offset, sectorSize_);
    return true;
  });
  // Whole sectors were gathered: 700 bytes over 512-byte sectors arrive as 1024 and are cut back
  // to 700.
  if (size > 0 && out.size() > size) out.resize(size);
  return out;
}

void CompoundFile::readDirectory() {
  const std::string directory = followChain(*le::u32(data_, 48), 0);
  std::optional<DirEntry> root;
  for (std::uint64_t slot = 0; slot + kDirEntrySize <= directory.size(); slot += kDirEntrySize) {
    const std::string_view entry = std::string_view(directory).substr(slot, kDirEntrySize);
    const std::uint16_t nameLength = *le::u16(entry, 64);
    // The length counts bytes with a two-byte terminator, so 10 means four UTF-16 units. Lengths 0
    // and 1 must be skipped, or the subtraction below would wrap round.
    if (nameLength <= 1) continue;
    // The name never reaches past its own field, whatever its length claims.
    const std::uint64_t nameBytes = std::min<std::uint64_t>(nameLength - 2u, kNameFieldSize);
    const DirEntry dir{*le::u32(entry, 116), *le::u32(entry, 120)};
    const auto type = static_cast<std::uint8_t>(entry[66]);
    if (type == 5) root = dir;
    // The links between entries are not followed, so streams from all storages share one map and a
    // later entry replaces an earlier one of the same name.
    if (type == 2) streams_[decodeUtf16Le(entry.substr(0, nameBytes))] = dir;
  }
  if (root) miniStream_ = followChain(root->startSector, root->size);
}

std::string CompoundFile::readMini(const DirEntry& entry) const {
  std::string out;
  walkTable(miniFat_, entry.startSector, unitsFor(entry.size, kMiniSectorSize), [&](std::uint32_t mini) {
    // The mini stream has no header in front, so there is no + 1 here: mini sector 3 starts at
    // 192.
    const std::uint64_t offset = std::uint64_t{mini} * kMiniSectorSize;
    if (offset >= miniStream_.size()) return false;
    out += le::clippedSlice(miniStream_, offset, kMiniSectorSize);
    return true;
  });
  return out;
}

std::optional<std::string> CompoundFile::read(std::u16string_view name) const {
  const auto found = streams_.find(name);
  if (found == streams_.end()) return std::nullopt;
  const DirEntry& entry = found->second;
  // followChain takes 0 as an unknown length and would return a whole chain, so an empty stream is
  // answered here.
  if (entry.size == 0) return std::string();
  // With a cutoff of 4096, a stream of 4095 bytes comes from 64 mini sectors and one of 4096 from
  // ordinary sectors.
  std::string out = entry.size < miniStreamCutoff_ ? readMini(entry) : followChain(entry.startSector, entry.size);
  if (out.size() > entry.size) out.resize(entry.size);
  return out;
}

}  // namespace voma
