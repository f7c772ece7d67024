/*
 * Extracts the words of DOCX, PPTX and XLSX files as UTF-8 text of limited size. officeText picks
 * the route: a workbook goes to the spreadsheet reader, while the other two are opened as ZIP
 * archives in memory. Their XML parts are unpacked by readPart and scanned by appendPartText,
 * which looks for a few tag names and builds no tree. Missing or unreadable content gives empty
 * text, not an error, and withinLimit makes the final cut.
 */
#include "state/viewer/office_text.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "domain/ai/spreadsheet_csv.h"
#include "domain/viewer/viewer_text.h"

namespace voma {
namespace {

// Each part is read up to this size uncompressed.
constexpr std::size_t kPartLimit = 64u << 20;

struct ZipCloser {
  // Closes the archive without writing anything back, which suits one opened read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// The source borrows the bytes (the 0 tells libzip not to free them), so they have to outlive the
// archive. The error details are dropped: a null archive is all the caller learns.
Archive openArchive(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  if (!source) return nullptr;
  zip_error_init(&error);
  Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  // libzip takes the source over only when the open succeeds; after a failure it still has to be
  // freed here.
  if (!archive) zip_source_free(source);
  return archive;
}

std::optional<std::string> readPart(zip_t* archive, const std::string& name) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
    // Bytes already read are dropped with the error, so a damaged part does not pass for a shorter
    // one.
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    // Counts the bytes really unpacked, not the size the archive declares. A part over the limit
    // is refused whole; one of exactly 64 MiB still passes.
    if (bytes.size() + static_cast<std::size_t>(got) > kPartLimit) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

// Takes the name without "&" and ";". An unknown name adds nothing.
void appendEntity(std::string& out, std::string_view entity) {
  if (entity == "amp") out += '&';
  else if (entity == "lt") out += '<';
  else if (entity == "gt") out += '>';
  else if (entity == "quot") out += '"';
  else if (entity == "apos") out += '\'';
  else if (entity.size() > 1 && entity[0] == '#') {
    const bool hex = entity[1] == 'x' || entity[1] == 'X';
    const std::string_view digits = entity.substr(hex ? 2 : 1);
    std::int64_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // The digits have to be used up entirely: "#x41" gives 65, the letter A, while "#12a", a bare
    // "#x" and a number too large for 64 bits add nothing.
    if (error != std::errc() || end != digits.data() + digits.size()) return;
    std::u16string units;
    appendCodePoint(units, code);
    out += utf8FromUtf16(units);
  }
}

// The character data between a tag's ">" and the next "<", entities read.
void appendCharacterData(std::string& out, std::string_view data) {
  // For "a &lt; b" the loop copies "a ", adds "<", then copies " b" and returns as no "&" is left.
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t amp = data.find('&', at);
    out.append(data.substr(at, amp == std::string_view::npos ? data.size() - at : amp - at));
    if (amp == std::string_view::npos) return;
    const std::size_t semi = data.find(';', amp);
    if (semi == std::string_view::npos) return;
    appendEntity(out, data.substr(amp + 1, semi - amp - 1));
    at = semi + 1;
  }
}

// The tags a part's words are written in: text runs ("w:t", "a:t"), the
// paragraph's end, line breaks and tabs.
struct TextTags {
  std::string_view text;
  std::string_view paragraph;
  std::string_view lineBreak;
  std::string_view tab;
};

// "w:p w:rsidR=..." gives "w:p" and "w:br/" gives "w:br". A closing tag needs its leading slash
// removed first, or the name would come out empty.
std::string_view tagName(std::string_view tag) {
  const std::size_t end = tag.find_first_of(" \t\r\n/>");
  return tag.substr(0, end);
}

// Walks the part's tags once; the text stays within the limit.
void appendPartText(std::string& out, std::string_view xml, const TextTags& tags) {
  std::size_t at = 0;
  bool inText = false;
  // The limit is tested once per tag, so a long run of text can go past it before the loop ends;
  // withinLimit trims that.
  while (at < xml.size() && out.size() < kOfficeTextLimit) {
    const std::size_t open = xml.find('<', at);
    if (open == std::string_view::npos) break;
    // Only text inside a text tag counts, which leaves out the white space and field codes between
    // other tags.
    if (inText) appendCharacterData(out, xml.substr(at, open - at));
    const std::size_t close = xml.find('>', open);
    if (close == std::string_view::npos) break;
    const std::string_view tag = xml.substr(open + 1, close - open - 1);
    const bool closing = tag.starts_with('/');
    const bool selfClosing = tag.ends_with('/');
    const std::string_view name = tagName(closing ? tag.substr(1) : tag);
    // Names are compared whole, so "w:tab" or "w:tbl" is not taken for "w:t". An empty "<w:t/>"
    // has no closing tag to end it and must not switch inText on.
    // "<w:t>Hi</w:t><w:tab/><w:t>you</w:t></w:p>" gives "Hi", a tab, "you" and a line end.
    if (name == tags.text) {
      inText = !closing && !selfClosing;
    } else if (closing && name == tags.paragraph) {
      out += '\n';
    } else if (!closing && name == tags.lineBreak) {
      out += '\n';
    } else if (!closing && name == tags.tab) {
      out += '\t';
    }
    at = close + 1;
  }
}

std::string wordText(zip_t* archive) {
  std::string out;
  // Reads the main document part alone; without it the text is empty.
  if (const auto part = readPart(archive, "word/document.xml")) appendPartText(out, *part, {"w:t", "w:p", "w:br", "w:tab"});
  return out;
}

// The slides in their numbered order.
std::string slidesText(zip_t* archive) {
  // Keyed by number because archive order is arbitrary and sorting by name would put slide10
  // before slide2.
  std::map<long, std::string> slides;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw) continue;
    const std::string_view name(raw);
    constexpr std::string_view prefix = "ppt/slides/slide";
    if (!name.starts_with(prefix) || !name.ends_with(".xml")) continue;
    // The prefix and ".xml" cannot overlap, so the length does not go below zero.
    // "ppt/slides/slide12.xml" leaves "12".
    const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A name such as "slide1a.xml" is skipped. If two names carry the same number, emplace keeps
    // the first.
    if (error == std::errc() && end == number.data() + number.size()) slides.emplace(value, std::string(name));
  }
  std::string out;
  for (const auto& [number, name] : slides) {
    if (out.size() >= kOfficeTextLimit) break;
    if (!out.empty()) out += '\n';
    if (const auto part = readPart(archive, name)) appendPartText(out, *part, {"a:t", "a:p", "a:br", "a:tab"});
  }
  return out;
}

// Cut at the limit, never inside a character.
std::string withinLimit(std::string text) {
  if (text.size() <= kOfficeTextLimit) return text;
  // text[end] is the first byte cut off. If it is the last byte of a three-byte character, end
  // moves back two, to its first byte, and the whole character goes.
  std::size_t end = kOfficeTextLimit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

// Empty text means that nothing was found, the file was unreadable or the format is not handled
// here; plainTextOf takes it as a sign to try the converted page.
std::string officeText(std::string_view bytes, DocumentFormat format) {
  if (format == DocumentFormat::xlsx) {
    const std::optional<SheetText> sheet = spreadsheetCsv(bytes, "book.xlsx");
    return sheet ? withinLimit(sheet->text) : std::string();
  }
  if (format != DocumentFormat::docx && format != DocumentFormat::pptx) return {};
  const Archive archive = openArchive(bytes);
  if (!archive) return {};
  return withinLimit(format == DocumentFormat::docx ? wordText(archive.get()) : slidesText(archive.get()));
}

}  // namespace voma
