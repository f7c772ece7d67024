/*
 * Builds the folder a viewer page is loaded from: the HTML page, its scripts and style sheets and,
 * for engine formats, the document's bytes. build() gets the page text from pageTextOf(), names
 * the folder by format and hash, and returns at once if that folder already has its page.
 * Otherwise install() fills a temporary sibling, with pageOf() putting the page together, and a
 * rename moves it into place. The builder holds nothing but its two paths, so reuse depends on
 * what is on disk alone.
 */
#include "state/viewer/viewer_workspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "domain/common/sha256.h"
#include "domain/common/state_error.h"
#include "domain/viewer/legacy_text.h"
#include "domain/viewer/page_budget.h"
#include "domain/viewer/rtf_to_html.h"
#include "domain/viewer/xls_workbook.h"

namespace voma {
namespace fs = std::filesystem;
namespace {

// Extras are sorted by their ending in pageOf(): ".css" becomes the style sheet and ".js" a script
// tag.
constexpr std::string_view kConvertedExtras[] = {"viewers/text.js", "viewers/page.css"};

struct EngineFile {
  // Both the place of the copy and the script address in the page, so it must be relative to the
  // workspace folder.
  std::string_view workspacePath;
  std::string_view asset;
};

// What an engine format's page needs: the engine files and its own script and
// style sheet (copied to the top level). Every page is the one page template
// with its kind, style sheet and scripts filled in.
struct EngineBundle {
  std::string_view kind;
  // The spans point at the constant arrays below, which live as long as the program; a bundle must
  // not be made from a temporary list.
  std::span<const EngineFile> engineFiles;
  std::span<const std::string_view> extras;
};

constexpr EngineFile kSheetEngine[] = {{"engine/jszip.min.js", "engines/jszip.min.js"}};
constexpr std::string_view kSheetExtras[] = {"viewers/sheet.css", "viewers/xlsx.js"};
// The order is the order of the script tags, and so of execution: jszip is loaded before the
// engine listed after it.
constexpr EngineFile kDocxEngine[] = {{"engine/jszip.min.js", "engines/jszip.min.js"},
                                      {"engine/docx-preview.min.js", "engines/docx-preview.min.js"}};
constexpr std::string_view kDocxExtras[] = {"viewers/page.css", "viewers/docx.js"};
constexpr EngineFile kSlideEngine[] = {{"engine/jszip.min.js", "engines/jszip.min.js"},
                                       {"engine/pptx-to-html.js", "engines/pptx-to-html.js"}};
constexpr std::string_view kSlideExtras[] = {"viewers/slides.css", "viewers/pptx.js"};

constexpr EngineBundle kSheetBundle{"xlsx", kSheetEngine, kSheetExtras};
constexpr EngineBundle kDocxBundle{"docx", kDocxEngine, kDocxExtras};
constexpr EngineBundle kSlideBundle{"pptx", kSlideEngine, kSlideExtras};
// Not reachable through bundleOf(), which is what makes isEngineFormat() false for the converted
// formats.
constexpr EngineBundle kConvertedBundle{"text", {}, kConvertedExtras};

constexpr std::string_view kPageTemplate = "viewers/page.html";
// Office font names mapped to the faces installed on the system.
constexpr std::string_view kFontSheet = "fonts/office-fonts.css";

// Null means that no engine draws the format. The old workbook format shares the sheet bundle,
// although its tables are already in the page body.
const EngineBundle* bundleOf(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::xlsx:
    case DocumentFormat::xls:
    case DocumentFormat::csv:
      return &kSheetBundle;
    case DocumentFormat::docx:
      return &kDocxBundle;
    case DocumentFormat::pptx:
      return &kSlideBundle;
    default:
      return nullptr;
  }
}

std::string readAsset(const fs::path& assets, std::string_view key) {
  const fs::path path = assets / fs::path(key);
  std::ifstream in(path, std::ios::binary);
  // A missing asset stops the build here, instead of leaving a page that refers to an empty
  // script.
  if (!in) throw std::runtime_error("Missing viewer asset " + std::string(key));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A workspace holds the decrypted document and its text: every folder and file
// of it is this user's alone, whatever the umask says.
void makePrivateFolders(const fs::path& folder) {
  std::error_code ignored;
  // The recursion climbs until it meets a folder that exists, then creates the missing ones from
  // the top down. Folders already there keep the mode they have.
  if (folder.empty() || fs::is_directory(fs::symlink_status(folder, ignored))) return;
  makePrivateFolders(folder.parent_path());
  // The umask can only take bits away from 0700. EEXIST is accepted because another build may
  // create the same folder between the check and this call.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw fs::filesystem_error("Cannot create folder", folder, std::error_code(errno, std::generic_category()));
  }
}

void writeFile(const fs::path& path, std::string_view bytes) {
  makePrivateFolders(path.parent_path());
  // The mode is given at creation, so there is no moment at which others could open the file.
  // O_NOFOLLOW makes the open fail if the name itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("Cannot write " + path.string());
  std::size_t written = 0;
  // One write may take only part of the bytes, so the loop goes on from where it stopped, and a
  // call interrupted by a signal is repeated. Other errors end the loop and show up as a short
  // count.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // Closing comes first in the condition, so the descriptor is released after a short write too.
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0 || written < bytes.size()) throw std::runtime_error("Cannot write " + path.string());
}

void copyAsset(const fs::path& assets, std::string_view key, const fs::path& target) {
  writeFile(target, readAsset(assets, key));
}

// "viewers/docx.js" gives "docx.js"; a key without a slash is returned whole.
std::string lastSegment(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  return std::string(slash == std::string_view::npos ? key : key.substr(slash + 1));
}

// Text without the placeholder stays unchanged. The search starts at the beginning each time, so
// it also runs over values put in by earlier calls.
void replaceFirst(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

// Works byte by byte, which leaves UTF-8 sequences intact. Quotes are not escaped, so the result
// belongs between tags and not inside an attribute value.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Checked as the body grows: escaping alone can make five bytes of one.
void checkBudget(const std::string& body) {
  if (body.size() > kPageBodyBudget) throw PageTooLarge();
}

std::string paragraphsHtml(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (const std::string& paragraph : paragraphs) {
    out += "<p>" + escapeHtml(paragraph) + "</p>";
    // Checked after each paragraph, so the text outgrows the budget by one paragraph at most
    // before the conversion stops.
    checkBudget(out);
  }
  return out;
}

std::string sheetsHtml(const std::vector<XlsSheet>& sheets) {
  std::string out;
  for (const XlsSheet& sheet : sheets) {
    out += sheet.truncated ? "<section class=\"sheet truncated\">" : "<section class=\"sheet\">";
    out += "<h2>" + escapeHtml(sheet.name) + "</h2><table>";
    // Rows may differ in length. With rows of 1 and 2 cells the width is 2, and the first row gets
    // an empty second cell, so that the columns line up.
    std::size_t width = 0;
    for (const auto& row : sheet.rows) width = std::max(width, row.size());
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      out += "<tr><th>" + std::to_string(r + 1) + "</th>";
      for (std::size_t c = 0; c < width; ++c) {
        out += "<td>" + (c < sheet.rows[r].size() ? escapeHtml(sheet.rows[r][c]) : std::string()) + "</td>";
      }
      out += "</tr>";
      // Padding counts as well: one very wide row widens all the others, so the page can grow far
      // beyond the text of its cells.
      checkBudget(out);
    }
    out += "</table></section>";
  }
  return out;
}

bool endsWith(std::string_view text, std::string_view end) { return text.size() >= end.size() && text.substr(text.size() - end.size()) == end; }

// The page: the template with the policy, the bundle's style sheet and scripts
// (engine files first, after the bridge), and last the body, so that nothing
// in a document's text is ever taken for a placeholder.
std::string pageOf(const fs::path& assets, const EngineBundle& bundle, std::string_view body) {
  std::string style;
  std::string scripts;
  for (const EngineFile& file : bundle.engineFiles) scripts += "<script src=\"" + std::string(file.workspacePath) + "\"></script>\n";
  for (const std::string_view extra : bundle.extras) {
    // Each bundle lists one style sheet; of several, the last would win.
    if (endsWith(extra, ".css")) style = lastSegment(extra);
    if (endsWith(extra, ".js")) scripts += "<script src=\"" + lastSegment(extra) + "\"></script>\n";
  }
  std::string page = readAsset(assets, kPageTemplate);
  replaceFirst(page, "__CSP__", kViewerContentPolicy);
  replaceFirst(page, "__STYLE__", style);
  // The line break belongs to the placeholder because each script line brings its own; otherwise
  // an empty line would remain.
  replaceFirst(page, "__SCRIPTS__\n", scripts);
  replaceFirst(page, "__KIND__", bundle.kind);
  replaceFirst(page, "__BODY__", body);
  return page;
}

// A sibling of the final folder that no other build picks: the final name only
// ever appears through a rename of a complete folder.
fs::path buildingSibling(const fs::path& folder) {
  // One generator for each thread, so that builds running in parallel need no lock. Sharing the
  // parent folder keeps the sibling on the same file system, which the rename requires.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return folder.parent_path() / ("." + folder.filename().string() + ".building-" + std::to_string(random()));
}

// Plain text for use outside the page, hence unescaped: a sheet "S" with the row "a", "b" becomes
// "S\na\tb\n\n".
std::string sheetsText(const std::vector<XlsSheet>& sheets) {
  std::string text;
  for (const XlsSheet& sheet : sheets) {
    text += sheet.name + "\n";
    for (const auto& row : sheet.rows) {
      for (std::size_t c = 0; c < row.size(); ++c) text += (c ? "\t" : "") + row[c];
      text += "\n";
    }
    text += "\n";
  }
  return text;
}

}  // namespace

bool isEngineFormat(DocumentFormat format) { return bundleOf(format) != nullptr; }

// For these formats the page body holds all the extracted text, and the workspace gets no doc.bin.
bool isConvertedFormat(DocumentFormat format) {
  return format == DocumentFormat::rtf || format == DocumentFormat::doc || format == DocumentFormat::ppt;
}

bool workspaceSupports(DocumentFormat format) { return isEngineFormat(format) || isConvertedFormat(format); }

// The same bytes in the same format give the same name, which is what lets a later build find the
// folder. The 16 hex digits are the first 64 bits of the hash.
std::string workspaceFolderName(DocumentFormat format, std::string_view bytes) {
  return "r12_" + std::string(formatInfo(format).name) + "_" + sha256Hex(bytes).substr(0, 16);
}

// The first field is the HTML body, the second the plain sheet text, which only the old workbook
// format fills. Formats drawn by an engine from doc.bin get both empty.
PageText pageTextOf(DocumentFormat format, std::string_view bytes) {
  switch (format) {
    case DocumentFormat::rtf: {
      std::optional<std::string> html = rtfToHtml(bytes);
      // No result from the RTF conversion is reported as a page over the budget, like the checks
      // in the other conversions.
      if (!html) throw PageTooLarge();
      return {std::move(*html), {}};
    }
    case DocumentFormat::doc:
      return {paragraphsHtml(extractDocText(bytes)), {}};
    case DocumentFormat::ppt:
      return {paragraphsHtml(extractPptText(bytes)), {}};
    case DocumentFormat::xls: {
      const auto sheets = readXlsWorkbook(bytes);
      // An unreadable workbook is no error: the workspace is still built, with an empty body.
      if (!sheets) return {};
      return {sheetsHtml(*sheets), sheetsText(*sheets)};
    }
    default:
      return {};
  }
}

WorkspaceBuilder::WorkspaceBuilder(fs::path assets, fs::path root) : assets_(std::move(assets)), root_(std::move(root)) {}

ViewerWorkspace WorkspaceBuilder::build(std::string bytes, DocumentFormat format) const {
  if (!workspaceSupports(format)) throw StateError("No engine for " + formatText(format));
  // Converted in its own statement, before the bytes are moved into the other overload. A
  // PageTooLarge thrown here leaves nothing on disk.
  const PageText page = pageTextOf(format, bytes);
  return build(std::move(bytes), format, page);
}

// The page text must come from the same bytes and format: the folder name does not cover it, so a
// mismatch would be stored and reused under that document's name.
ViewerWorkspace WorkspaceBuilder::build(std::string bytes, DocumentFormat format, const PageText& page) const {
  if (!workspaceSupports(format)) throw StateError("No engine for " + formatText(format));
  const fs::path folder = root_ / workspaceFolderName(format, bytes);
  // The page is the mark of a complete folder, so checking for the folder alone would not do. The
  // caller gets its bytes back without a copy.
  if (fs::is_regular_file(folder / "viewer.html")) return {folder, std::move(bytes)};

  makePrivateFolders(root_);
  const fs::path building = buildingSibling(folder);
  try {
    install(building, bytes, format, page);
    // A folder without its page is what an interrupted build left: never reused.
    if (fs::exists(folder) && !fs::is_regular_file(folder / "viewer.html")) fs::remove_all(folder);
    std::error_code renamed;
    // A rename onto a folder with files in it fails, and the error code form lets the code below
    // tell a lost race from a real failure.
    fs::rename(building, folder, renamed);
    // Another build of the same document finished first: its folder is as good.
    if (renamed) {
      if (!fs::is_regular_file(folder / "viewer.html")) throw fs::filesystem_error("Cannot place workspace", renamed);
      // The loser of the race deletes its own copy and returns the winner's folder, which has the
      // same name and so the same format and content hash.
      fs::remove_all(building);
    }
  } catch (...) {
    std::error_code ignored;
    // The error code form does not throw, so a failed clean-up cannot hide the error that is
    // passed on.
    fs::remove_all(building, ignored);
    throw;
  }
  return {folder, std::move(bytes)};
}

void WorkspaceBuilder::install(const fs::path& folder, std::string_view bytes, DocumentFormat format,
                               const PageText& page) const {
  makePrivateFolders(folder);
  if (isEngineFormat(format)) {
    installEngine(folder, bytes, format, page);
  } else {
    installConverted(folder, page);
  }
}

// The page is written last: its presence marks a complete workspace.
void WorkspaceBuilder::installEngine(const fs::path& folder, std::string_view bytes, DocumentFormat format,
                                     const PageText& pageText) const {
  // Not null here, since install() comes this way only for formats that have a bundle.
  const EngineBundle& bundle = *bundleOf(format);
  // Assembled before anything is copied, so a missing template ends the build early, though the
  // file itself is written last.
  const std::string page = pageOf(assets_, bundle, pageText.body);
  copyAsset(assets_, "viewers/bridge.js", folder / "bridge.js");
  // Extras lose their "viewers/" folder, matching the bare names pageOf() writes into the page,
  // while engine files keep their "engine/" path. writeFile() creates such subfolders as needed.
  for (const std::string_view extra : bundle.extras) copyAsset(assets_, extra, folder / lastSegment(extra));
  for (const EngineFile& file : bundle.engineFiles) copyAsset(assets_, file.asset, folder / fs::path(file.workspacePath));
  copyAsset(assets_, kFontSheet, folder / fs::path(kFontSheet));
  // The original bytes for the engine to read; for the old workbook format they are stored too,
  // although its tables are in the page.
  writeFile(folder / "doc.bin", bytes);
  writeFile(folder / "viewer.html", page);
}

void WorkspaceBuilder::installConverted(const fs::path& folder, const PageText& pageText) const {
  const std::string empty = "<p class=\"empty\">" + std::string(kNoReadableText) + "</p>";
  // An empty body would show a blank page, so the notice takes its place. Engine pages get no such
  // notice, since an empty body is normal for them.
  const std::string page = pageOf(assets_, kConvertedBundle, pageText.body.empty() ? empty : pageText.body);
  copyAsset(assets_, "viewers/bridge.js", folder / "bridge.js");
  for (const std::string_view extra : kConvertedExtras) copyAsset(assets_, extra, folder / lastSegment(extra));
  copyAsset(assets_, kFontSheet, folder / fs::path(kFontSheet));
  // Last here too, because build() takes this file as proof that all the others are in place.
  writeFile(folder / "viewer.html", page);
}

}  // namespace voma
