#pragma once
// Compound files, Word and PowerPoint streams built byte by byte for the tests:
// a layout gives the header fields and the sectors as they are, the builder lays
// streams out in it the way an office program would.
#include <cstdint>
#include <string>
#include <algorithm>
#include <string_view>
#include <vector>

namespace voma::tests {

inline constexpr std::uint32_t kEnd = 0xFFFFFFFE;
inline constexpr std::uint32_t kFree = 0xFFFFFFFF;

// The header's fields and the sectors after it, each padded to the sector size.
struct CompoundLayout {
  std::uint16_t sectorShift = 9;
  std::uint32_t fatSectorCount = 0;
  std::uint32_t firstDirectorySector = kEnd;
  std::uint32_t miniStreamCutoff = 4096;
  std::uint32_t firstMiniFatSector = kEnd;
  std::uint32_t miniFatSectorCount = 0;
  std::uint32_t firstDifatSector = kEnd;
  std::uint32_t difatSectorCount = 0;
  std::vector<std::uint32_t> headerDifat;  // the rest of the 109 are free
  std::vector<std::string> sectors;
};

struct SampleStream {
  std::u16string name;
  std::string bytes;
};

// A Word main stream of at least 512 bytes with the text range and the Clx place
// set, the text bytes stored from offset 1024 on.
struct WordSample {
  std::string text;  // stored at 1024
  std::uint32_t fcMin = 1024;
  std::uint32_t fcMac = 1024;
  bool table1 = true;
  std::string clx;  // empty: no piece table
};
// One piece of text: how many characters it holds and its file-position field
// (bit 30 set: 8-bit text at half the position). Pieces follow each other from
// character 0 on.
struct Piece {
  std::uint32_t characters;
  std::uint32_t fc;
};

inline void putU16(std::string& bytes, std::size_t at, std::uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
  putU16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  putU16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::string u32Bytes(std::uint32_t value) {
  std::string bytes;
  putU32(bytes, 0, value);
  return bytes;
}

inline std::string utf16Bytes(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) putU16(bytes, bytes.size(), unit);
  return bytes;
}

inline std::string assemble(const CompoundLayout& layout) {
  const std::size_t sectorSize = std::size_t{1} << layout.sectorShift;
  std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  bytes.resize(512, '\0');
  putU16(bytes, 30, layout.sectorShift);
  putU16(bytes, 32, 6);
  putU32(bytes, 44, layout.fatSectorCount);
  putU32(bytes, 48, layout.firstDirectorySector);
  putU32(bytes, 56, layout.miniStreamCutoff);
  putU32(bytes, 60, layout.firstMiniFatSector);
  putU32(bytes, 64, layout.miniFatSectorCount);
  putU32(bytes, 68, layout.firstDifatSector);
  putU32(bytes, 72, layout.difatSectorCount);
  for (std::size_t i = 0; i < 109; ++i) {
    putU32(bytes, 76 + 4 * i, i < layout.headerDifat.size() ? layout.headerDifat[i] : kFree);
  }
  if (!layout.sectors.empty()) bytes.resize(sectorSize, '\0');
  for (const std::string& sector : layout.sectors) {
    std::string padded = sector.substr(0, sectorSize);
    padded.resize(sectorSize, '\0');
    bytes += padded;
  }
  return bytes;
}

// One 128-byte directory slot (type 5 root, 2 stream).
inline std::string directoryEntry(std::u16string_view name, std::uint8_t type, std::uint32_t start, std::uint32_t size) {
  std::string entry = utf16Bytes(name);
  entry.resize(128, '\0');
  putU16(entry, 64, static_cast<std::uint16_t>(2 * name.size() + 2));
  entry[66] = static_cast<char>(type);
  putU32(entry, 68, kFree);
  putU32(entry, 72, kFree);
  putU32(entry, 76, kFree);
  putU32(entry, 116, start);
  putU32(entry, 120, size);
  return entry;
}

// A sector holding these 32-bit entries, the rest free.
inline std::string tableSector(const std::vector<std::uint32_t>& entries, std::size_t sectorSize = 512) {
  std::string sector;
  for (std::size_t i = 0; i < sectorSize / 4; ++i) putU32(sector, 4 * i, i < entries.size() ? entries[i] : kFree);
  return sector;
}

namespace detail {

// Sectors and their FAT as they are handed out, the FAT sectors placed last.
struct SectorPlan {
  std::size_t sectorSize;
  std::vector<std::string> sectors;
  std::vector<std::uint32_t> fat;

  std::uint32_t chain(std::string_view bytes) {
    if (bytes.empty()) return kEnd;
    const auto first = static_cast<std::uint32_t>(sectors.size());
    for (std::size_t at = 0; at < bytes.size(); at += sectorSize) {
      sectors.emplace_back(bytes.substr(at, sectorSize));
      fat.push_back(static_cast<std::uint32_t>(sectors.size()));
    }
    fat.back() = kEnd;
    return first;
  }
};

}  // namespace detail

// Streams below the cutoff go to the mini stream, the others to sectors.
inline std::string buildCompoundFile(const std::vector<SampleStream>& streams, std::uint16_t sectorShift = 9,
                                     std::uint32_t cutoff = 4096) {
  detail::SectorPlan plan{std::size_t{1} << sectorShift, {}, {}};
  std::string miniStream;
  std::vector<std::uint32_t> miniFat;
  std::string directory;
  for (const SampleStream& stream : streams) {
    std::uint32_t start = kEnd;
    if (stream.bytes.size() < cutoff) {
      if (!stream.bytes.empty()) start = static_cast<std::uint32_t>(miniFat.size());
      for (std::size_t at = 0; at < stream.bytes.size(); at += 64) {
        std::string mini = stream.bytes.substr(at, 64);
        mini.resize(64, '\0');
        miniStream += mini;
        miniFat.push_back(static_cast<std::uint32_t>(miniFat.size() + 1));
      }
      if (!stream.bytes.empty()) miniFat.back() = kEnd;
    } else {
      start = plan.chain(stream.bytes);
    }
    directory += directoryEntry(stream.name, 2, start, static_cast<std::uint32_t>(stream.bytes.size()));
  }
  const std::uint32_t miniStart = plan.chain(miniStream);
  directory = directoryEntry(u"Root Entry", 5, miniStart, static_cast<std::uint32_t>(miniStream.size())) + directory;

  CompoundLayout layout;
  layout.sectorShift = sectorShift;
  layout.miniStreamCutoff = cutoff;
  layout.firstDirectorySector = plan.chain(directory);
  std::string miniFatBytes;
  for (const std::uint32_t entry : miniFat) miniFatBytes += u32Bytes(entry);
  if (!miniFatBytes.empty()) {
    miniFatBytes.resize((miniFatBytes.size() + plan.sectorSize - 1) / plan.sectorSize * plan.sectorSize, '\xFF');
    layout.firstMiniFatSector = plan.chain(miniFatBytes);
    layout.miniFatSectorCount = static_cast<std::uint32_t>(miniFatBytes.size() / plan.sectorSize);
  }
  // FAT sectors beyond the header's 109 are listed in DIFAT sectors, placed last.
  const std::size_t perSector = plan.sectorSize / 4;
  std::size_t fatSectors = 1;
  std::size_t difatSectors = 0;
  while (true) {
    difatSectors = fatSectors > 109 ? (fatSectors - 109 + perSector - 2) / (perSector - 1) : 0;
    if (plan.sectors.size() + fatSectors + difatSectors <= fatSectors * perSector) break;
    ++fatSectors;
  }
  const auto firstFat = static_cast<std::uint32_t>(plan.sectors.size());
  const auto firstDifat = static_cast<std::uint32_t>(firstFat + fatSectors);
  plan.fat.insert(plan.fat.end(), fatSectors, 0xFFFFFFFD);
  plan.fat.insert(plan.fat.end(), difatSectors, 0xFFFFFFFC);
  for (std::size_t i = 0; i < fatSectors; ++i) {
    const std::vector<std::uint32_t> part(plan.fat.begin() + static_cast<std::ptrdiff_t>(std::min(i * perSector, plan.fat.size())),
                                          plan.fat.begin() + static_cast<std::ptrdiff_t>(std::min((i + 1) * perSector, plan.fat.size())));
    plan.sectors.push_back(tableSector(part, plan.sectorSize));
  }
  for (std::size_t i = 0; i < std::min<std::size_t>(fatSectors, 109); ++i) {
    layout.headerDifat.push_back(static_cast<std::uint32_t>(firstFat + i));
  }
  for (std::size_t d = 0; d < difatSectors; ++d) {
    std::vector<std::uint32_t> entries;
    for (std::size_t i = 109 + d * (perSector - 1); i < std::min(fatSectors, 109 + (d + 1) * (perSector - 1)); ++i) {
      entries.push_back(static_cast<std::uint32_t>(firstFat + i));
    }
    entries.resize(perSector - 1, kFree);
    entries.push_back(d + 1 < difatSectors ? static_cast<std::uint32_t>(firstDifat + d + 1) : kEnd);
    plan.sectors.push_back(tableSector(entries, plan.sectorSize));
  }
  if (difatSectors > 0) layout.firstDifatSector = firstDifat;
  layout.difatSectorCount = static_cast<std::uint32_t>(difatSectors);
  layout.fatSectorCount = static_cast<std::uint32_t>(fatSectors);
  layout.sectors = std::move(plan.sectors);
  return assemble(layout);
}

// A Clx holding one piece table over the pieces.
inline std::string pieceTableClx(const std::vector<Piece>& pieces) {
  std::uint32_t cp = 0;
  std::string table = u32Bytes(cp);
  for (const Piece& piece : pieces) table += u32Bytes(cp += piece.characters);
  for (const Piece& piece : pieces) table += std::string(2, '\0') + u32Bytes(piece.fc) + std::string(2, '\0');
  return std::string(1, '\x02') + u32Bytes(static_cast<std::uint32_t>(table.size())) + table;
}

inline std::string buildWordFile(const WordSample& sample) {
  std::string main(1024, '\0');
  putU16(main, 10, sample.table1 ? 0x0200 : 0);
  putU32(main, 24, sample.fcMin);
  putU32(main, 28, sample.fcMac);
  putU32(main, 418, 0);
  putU32(main, 422, static_cast<std::uint32_t>(sample.clx.size()));
  main += sample.text;
  std::vector<SampleStream> streams{{u"WordDocument", main}};
  if (!sample.clx.empty()) streams.push_back({sample.table1 ? u"1Table" : u"0Table", sample.clx});
  return buildCompoundFile(streams);
}

// A PowerPoint record: version-and-instance, type, body.
inline std::string pptRecord(std::uint16_t version, std::uint16_t type, std::string_view body) {
  std::string record;
  putU16(record, 0, version);
  putU16(record, 2, type);
  putU32(record, 4, static_cast<std::uint32_t>(body.size()));
  return record + std::string(body);
}

inline std::string pptFile(std::string_view documentStream) {
  return buildCompoundFile({{u"PowerPoint Document", std::string(documentStream)}});
}

}  // namespace voma::tests
