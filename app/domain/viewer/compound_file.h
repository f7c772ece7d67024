#pragma once
// A forgiving reader of compound files (the structured storage that legacy Word
// and PowerPoint documents live in), held whole in memory. It hands out named
// streams. It never throws: a damaged or hostile structure gives no file at all
// or a shorter stream. Every chain walk stops at its first repeated sector and
// after as many sectors as its length needs, so a cyclic table costs one pass.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

class CompoundFile {
 public:
  // None when the data is shorter than the 512-byte header, lacks the signature,
  // or a table points outside the data. The bytes must outlive the result.
  static std::optional<CompoundFile> parse(std::string_view bytes);
  // A temporary would be gone before the result is read.
  static std::optional<CompoundFile> parse(std::string&& bytes) = delete;

  // The stream of that exact name wherever it sits in the storage tree (the
  // last one listed wins), or none when there is no such stream.
  std::optional<std::string> read(std::u16string_view name) const;

  std::uint64_t sectorSize() const { return sectorSize_; }
  std::uint32_t miniStreamCutoff() const { return miniStreamCutoff_; }

 private:
  struct DirEntry {
    std::uint32_t startSector = 0;
    std::uint32_t size = 0;
  };

  CompoundFile() = default;
  bool readDifat(std::vector<std::uint32_t>& difat) const;
  bool readFat(const std::vector<std::uint32_t>& difat);
  bool readMiniFat();
  void readDirectory();
  std::optional<std::string_view> sectorBytes(std::uint32_t sector) const;
  std::string followChain(std::uint32_t start, std::uint64_t size) const;
  std::string readMini(const DirEntry& entry) const;
  std::uint64_t sectorsInData() const;

  std::string_view data_;
  std::uint64_t sectorSize_ = 0;
  std::uint32_t miniStreamCutoff_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::map<std::u16string, DirEntry, std::less<>> streams_;
  std::string miniStream_;
};

}  // namespace voma
