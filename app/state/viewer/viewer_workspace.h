#pragma once
// The folder a document is shown from: the viewer page, its scripts, the
// rendering engine and the document's bytes, so that the page loads nothing
// but local files. Workspaces are keyed by format and content, so showing the
// same document again reuses its folder.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/viewer/document_format.h"

namespace voma {

struct ViewerWorkspace {
  std::filesystem::path directory;
  std::string bytes;  // handed to the page through the bridge
};

// The page text shown for a converted document without readable text; it is the
// same in every language.
inline constexpr std::string_view kNoReadableText = "No readable text could be extracted from this document.";

// The policy written into every page: no network, scripts and styles from the
// workspace only.
inline constexpr std::string_view kViewerContentPolicy =
    "default-src 'none'; script-src 'self' file:; style-src 'self' 'unsafe-inline' file:; font-src 'self' file:; "
    "img-src 'self' file: data: blob:; connect-src 'none'";

// The formats a page renders itself from the bytes.
bool isEngineFormat(DocumentFormat format);
// The formats turned into HTML before the page is written.
bool isConvertedFormat(DocumentFormat format);
bool workspaceSupports(DocumentFormat format);

// "r12_" + the format's name + "_" + the first 16 hex digits of the bytes' SHA-256.
std::string workspaceFolderName(DocumentFormat format, std::string_view bytes);

// A page body that would pass kPageBodyBudget; the document is too large to show.
class PageTooLarge : public std::runtime_error {
 public:
  PageTooLarge() : std::runtime_error("The document is too large to show") {}
};

// What the page shows of a document read here rather than by the page's own
// engine, made from the bytes once for the page and the text fallback alike:
// the HTML body (RTF converted, Word and PowerPoint text as escaped paragraphs,
// a legacy workbook's sheets as tables, since the spreadsheet engine takes only
// the newer format) and a workbook's text (each sheet's name, then its rows,
// cells split by tabs). Empty for the other formats, and a workbook that cannot
// be read has an empty body: the page then says it cannot show the bytes.
// Throws PageTooLarge.
struct PageText {
  std::string body;
  std::string sheetText;
};
PageText pageTextOf(DocumentFormat format, std::string_view bytes);

class WorkspaceBuilder {
 public:
  // assets: the viewer's asset folder (viewers/, engines/, fonts/); root: the
  // folder the workspaces go in.
  WorkspaceBuilder(std::filesystem::path assets, std::filesystem::path root);

  // Builds, or reuses, the workspace of the bytes. Throws StateError "No engine
  // for DocumentFormat.<name>" for a format without a page, and the file
  // system's error when an asset is missing or a write fails; a failed build
  // leaves nothing behind. Runs on a worker.
  ViewerWorkspace build(std::string bytes, DocumentFormat format) const;
  // The same with the page text already made from the bytes.
  ViewerWorkspace build(std::string bytes, DocumentFormat format, const PageText& page) const;

 private:
  void install(const std::filesystem::path& folder, std::string_view bytes, DocumentFormat format,
               const PageText& page) const;
  void installEngine(const std::filesystem::path& folder, std::string_view bytes, DocumentFormat format,
                     const PageText& page) const;
  void installConverted(const std::filesystem::path& folder, const PageText& page) const;

  std::filesystem::path assets_;
  std::filesystem::path root_;
};

}  // namespace voma
