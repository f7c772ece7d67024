/*
 * Builds a compound file in memory around one attachment. The layout is settled first, because
 * stream sizes give the sector numbers, these give the FAT size, and both give the file size. One
 * zero-filled buffer of that size is then filled in place: header, directory in sector 0, three
 * streams from sector 1, and the FAT last. The header takes up a whole sector, so sector s begins
 * at byte (s + 1) * 4096.
 */
#include "domain/export/ole_package.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "domain/common/le_bytes.h"

namespace voma {
namespace {

constexpr std::uint64_t kSector = 4096;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSectorMark = 0xFFFFFFFD;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
// Marks a missing child or sibling in the directory; equal to kFree but used for entry links, not
// sectors.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// The slots start at byte 76 of the header, and 76 + 4 * 109 = 512.
constexpr std::uint64_t kHeaderFatSlots = 109;

bool isAsciiAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

void appendZeroEnded(std::string& out, std::string_view text) { out.append(text), out.push_back('\0'); }

// The length is given because the text holds zero bytes, at which a plain literal conversion would
// stop.
std::string oleStream() { return std::string("\x01\x00\x00\x02", 4); }

std::string compObjStream() {
  std::string s("\x01\x00\xFE\xFF\x03\x0A\x00\x00\xFF\xFF\xFF\xFF", 12);
  s.append(16, '\0');
  // The length 8 covers the seven letters and the closing zero.
  le::append32(s, 8), appendZeroEnded(s, "Package");  // user type
  le::append32(s, 0);                                 // no clipboard format
  le::append32(s, 8), appendZeroEnded(s, "Package");  // program identifier
  le::append32(s, 0x71B239F4);                        // Unicode marker
  le::append32(s, 0), le::append32(s, 0), le::append32(s, 0);
  return s;
}

// Everything of the native stream before the file's bytes. The temporary path
// carries its length, which readers of Package objects expect there.
std::string nativeHead(std::string_view label, std::uint64_t fileBytes) {
  // Counts the closing zero: "attachment.pdf" gives 15.
  const auto labelBytes = static_cast<std::uint32_t>(label.size() + 1);
  std::string s;
  le::append32(s, 0);  // the native data's length, set below
  le::append16(s, 2);
  appendZeroEnded(s, label);  // display name
  appendZeroEnded(s, label);  // source path
  le::append16(s, 0);
  le::append16(s, 3);
  le::append32(s, labelBytes);
  appendZeroEnded(s, label);  // temporary path
  // 32 bits are enough, because 109 FAT sectors cover 457179136 bytes and layoutFor throws beyond
  // that.
  le::append32(s, static_cast<std::uint32_t>(fileBytes));
  // The length leaves out its own four bytes. With the label "attachment.pdf" the head has 63
  // bytes, so a file of 100 bytes gives 63 - 4 + 100 = 159.
  le::put32(s, 0, static_cast<std::uint32_t>(s.size() - 4 + fileBytes));
  return s;
}

// Streams below 4096 bytes would be looked up in the mini stream, which this file does not have.
// They are recorded as a full sector, and the buffer's zeros pad them.
std::uint64_t recorded(std::uint64_t length) { return length < kSector ? kSector : length; }
std::uint64_t sectorsOf(std::uint64_t recordedSize) { return (recordedSize + kSector - 1) / kSector; }

// The sector plan shared by the writers. Sector 0 is the directory, 1 to F hold the streams and F
// + 1 to F + n the FAT; the 2 in fileSize stands for the header and the directory.
struct Layout {
  std::array<std::uint64_t, 3> sizes{};   // recorded stream sizes
  std::array<std::uint32_t, 3> starts{};  // first sector of each stream
  std::uint64_t streamSectors = 0;        // F
  std::uint64_t fatSectors = 0;           // n
  std::uint64_t fileSize() const { return (streamSectors + fatSectors + 2) * kSector; }
};

Layout layoutFor(std::uint64_t nativeLength) {
  Layout layout;
  layout.sizes = {recorded(4), recorded(compObjStream().size()), recorded(nativeLength)};
  std::uint64_t next = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    layout.starts[i] = static_cast<std::uint32_t>(next);
    next += sectorsOf(layout.sizes[i]);
  }
  layout.streamSectors = next - 1;
  // The FAT also describes the directory and its own sectors, so n grows until F + n + 1 entries
  // fit into n * 1024. With F = 1022 one sector is just enough; with F = 1023 the loop goes to 2
  // and stops there.
  std::uint64_t n = 1;
  while ((layout.streamSectors + n + 1024) / 1024 > n) n = (layout.streamSectors + n + 1024) / 1024;
  if (n > kHeaderFatSlots) throw std::invalid_argument("Attachment is too large for the OLE package");
  layout.fatSectors = n;
  return layout;
}

// Offsets and field widths are fixed by the compound file format; bytes not written here stay zero
// from the buffer.
void writeHeader(std::string& out, const Layout& layout) {
  std::memcpy(out.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  le::put16(out, 24, 0x003E);
  le::put16(out, 26, 4);
  le::put16(out, 28, 0xFFFE);
  // The sector size as a power of two, 2^12 = 4096, which must agree with kSector.
  le::put16(out, 30, 12);
  le::put16(out, 32, 6);
  le::put32(out, 40, 1);
  le::put32(out, 44, static_cast<std::uint32_t>(layout.fatSectors));
  le::put32(out, 48, 0);
  // The mini stream cutoff: recorded() keeps every stream at or above it.
  le::put32(out, 56, 4096);
  le::put32(out, 60, kEndOfChain);
  le::put32(out, 64, 0);
  le::put32(out, 68, kEndOfChain);
  le::put32(out, 72, 0);
  for (std::uint64_t j = 0; j < kHeaderFatSlots; ++j) {
    const bool used = j < layout.fatSectors;
    le::put32(out, 76 + 4 * j, used ? static_cast<std::uint32_t>(layout.streamSectors + 1 + j) : kFree);
  }
}

void writeFat(std::string& out, const Layout& layout) {
  const std::uint64_t fatOffset = (layout.streamSectors + 2) * kSector;
  const std::uint64_t entries = layout.fatSectors * 1024;
  // Entries start as free, because a zero left in the table would point to sector 0.
  for (std::uint64_t e = 0; e < entries; ++e) le::put32(out, fatOffset + 4 * e, kFree);
  le::put32(out, fatOffset, kEndOfChain);  // the directory
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint64_t first = layout.starts[i];
    const std::uint64_t last = first + sectorsOf(layout.sizes[i]) - 1;
    // Each sector names the next: a stream in sectors 3 to 5 gets 3 -> 4 and 4 -> 5, then the end
    // mark at 5. A recorded size is never below one sector, so last is never before first.
    for (std::uint64_t s = first; s < last; ++s) le::put32(out, fatOffset + 4 * s, static_cast<std::uint32_t>(s + 1));
    le::put32(out, fatOffset + 4 * last, kEndOfChain);
  }
  for (std::uint64_t j = 0; j < layout.fatSectors; ++j) {
    le::put32(out, fatOffset + 4 * (layout.streamSectors + 1 + j), kFatSectorMark);
  }
}

// The defaults describe a black stream (type 2) without relatives; type 5 is the root and type 0
// an unused slot.
struct DirectoryEntry {
  std::u16string_view name;
  std::uint8_t type = 2;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
  std::uint32_t child = kNone;
  std::uint8_t color = 1;  // black
  std::uint32_t left = kNone;
  std::uint32_t right = kNone;
  const char* classId = nullptr;
};

void writeDirectoryEntry(std::string& out, std::size_t index, const DirectoryEntry& entry) {
  // The directory is sector 0, right after the header, and its 32 entries of 128 bytes fill it
  // exactly.
  const std::size_t at = kSector + index * 128;
  for (std::size_t i = 0; i < entry.name.size(); ++i) le::put16(out, at + 2 * i, entry.name[i]);
  // The length is in bytes and includes a two-byte terminator, which the zeroed buffer supplies:
  // "Root Entry" gives 22.
  if (!entry.name.empty()) le::put16(out, at + 64, static_cast<std::uint16_t>(2 * entry.name.size() + 2));
  out[at + 66] = static_cast<char>(entry.type);
  out[at + 67] = static_cast<char>(entry.color);
  le::put32(out, at + 68, entry.left);
  le::put32(out, at + 72, entry.right);
  le::put32(out, at + 76, entry.child);
  if (entry.classId) std::memcpy(out.data() + at + 80, entry.classId, 16);
  le::put32(out, at + 116, entry.start);
  le::put64(out, at + 120, entry.size);
}

void writeDirectory(std::string& out, const Layout& layout) {
  static const char kPackageClass[] = "\x0C\x00\x03\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";
  // The root points to entry 2, the middle of the sibling tree. The format orders names by length
  // first, here 4, 8 and 12 units, so entry 1 must hang to its left and entry 3 to its right.
  writeDirectoryEntry(out, 0, {.name = u"Root Entry", .type = 5, .child = 2, .classId = kPackageClass});
  writeDirectoryEntry(out, 1, {.name = u"\x01Ole", .start = layout.starts[0], .size = layout.sizes[0], .color = 0});
  // The literal is split because "C" is a hex digit and would be read as part of the \x01 escape.
  writeDirectoryEntry(out, 2, {.name = u"\x01" u"CompObj", .start = layout.starts[1], .size = layout.sizes[1],
                               .left = 1, .right = 3});
  writeDirectoryEntry(out, 3, {.name = u"\x01Ole10Native", .start = layout.starts[2], .size = layout.sizes[2],
                               .color = 0});
  // Unused slots still need kNone in their links, which zeros alone would not give.
  for (std::size_t i = 4; i < 32; ++i) writeDirectoryEntry(out, i, {.name = {}, .type = 0, .start = 0, .color = 0});
}

}  // namespace

std::string olePackageLabel(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  // A name without a dot is used whole, so "README" becomes "attachment.README".
  const std::string_view tail = dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
  std::string extension;
  for (char c : tail) {
    if (isAsciiAlnum(c)) extension.push_back(c);
  }
  return extension.empty() ? "attachment" : "attachment." + extension;
}

std::uint64_t olePackageSize(std::string_view fileName, std::uint64_t fileBytes) {
  // The head is built for a length of 0, since its length field has a fixed width and only the
  // head's size matters here.
  return layoutFor(nativeHead(olePackageLabel(fileName), 0).size() + fileBytes).fileSize();
}

std::string xlsxOlePackage(std::string_view fileName, std::string_view bytes) {
  const std::string head = nativeHead(olePackageLabel(fileName), bytes.size());
  const Layout layout = layoutFor(head.size() + bytes.size());
  std::string out(layout.fileSize(), '\0');
  writeHeader(out, layout);
  const std::string ole = oleStream();
  const std::string compObj = compObjStream();
  std::memcpy(out.data() + (layout.starts[0] + 1) * kSector, ole.data(), ole.size());
  std::memcpy(out.data() + (layout.starts[1] + 1) * kSector, compObj.data(), compObj.size());
  char* native = out.data() + (layout.starts[2] + 1) * kSector;
  std::memcpy(native, head.data(), head.size());
  // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(native + head.size(), bytes.data(), bytes.size());
  writeFat(out, layout);
  writeDirectory(out, layout);
  return out;
}

}  // namespace voma
