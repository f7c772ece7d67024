#pragma once
// Everything a document needs before the page can show it, done on a worker:
// loading the bytes, the preflight and the workspace.
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "domain/viewer/document_failure.h"
#include "domain/viewer/document_format.h"
#include "state/viewer/viewer_workspace.h"

namespace voma {

struct PreparedDocument {
  DocumentFormat format = DocumentFormat::pdf;
  std::optional<ViewerWorkspace> workspace;  // none for a PDF
  // The document as plain text, for a window that cannot run the page; empty for a PDF.
  QString plainText;
};

using Preparation = std::variant<PreparedDocument, DocumentFailure>;

// Where the bytes come from: a throwing loader (its error's text becomes the
// "not_found" detail) and the name whose extension the preflight reads.
struct DocumentSource {
  std::function<std::string()> load;
  std::string name;
};

// Reads the whole file, or only as much as shows it is too large to show.
DocumentSource fileDocumentSource(const QString& path);
DocumentSource bytesDocumentSource(std::string bytes, std::string name);

// A plain text file is shown as RTF, so that it goes through the same page;
// none when the RTF would be larger than any document shown.
std::optional<std::string> plainTextAsRtf(std::string_view utf8);

// workspaceRoot is called only when a workspace is needed. A stop asked for
// ends the preparation at its next step, with a failure nobody is shown.
Preparation prepareDocument(const DocumentSource& source, const std::filesystem::path& assets,
                            const std::function<std::filesystem::path()>& workspaceRoot, std::stop_token stop = {});

}  // namespace voma
