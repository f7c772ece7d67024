#pragma once
// Why the viewer cannot show a document. Failures are values: the preflight and
// the view hand them to their caller, which chooses how to show them.
#include <optional>
#include <string>

namespace voma {

enum class DocumentFailureKind {
  unsupportedFormat,
  corruptDocument,
  encryptedDocument,
  tooLarge,
  suspiciousArchive,
  renderer,
  notFound,
  unexpected,
};

struct DocumentFailure {
  DocumentFailureKind kind = DocumentFailureKind::unexpected;
  std::optional<std::string> detail;
  bool timedOut = false;  // renderer failures only: the page went silent

  // The fixed code of the kind ("corrupt_document", "renderer_timeout" ...).
  std::string code() const;
  // The code, then the detail in brackets when there is one.
  std::string text() const;

  bool operator==(const DocumentFailure&) const = default;
};

DocumentFailure unsupportedFormatFailure(std::optional<std::string> detail = std::nullopt);
DocumentFailure corruptDocumentFailure(std::string detail);
DocumentFailure encryptedDocumentFailure();
DocumentFailure tooLargeFailure();
DocumentFailure suspiciousArchiveFailure(std::optional<std::string> detail = std::nullopt);
DocumentFailure rendererFailure(bool timedOut, std::optional<std::string> detail = std::nullopt);
DocumentFailure notFoundFailure(std::string detail);
DocumentFailure unexpectedFailure(std::string detail);

}  // namespace voma
