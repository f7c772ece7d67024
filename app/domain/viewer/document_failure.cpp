/*
 * Builds failure values through one small function per kind and turns them into text, where the
 * code depends only on the kind and the timeout flag, and the detail is added after it.
 */
#include "domain/viewer/document_failure.h"

namespace voma {

std::string DocumentFailure::code() const {
  switch (kind) {
    case DocumentFailureKind::unsupportedFormat: return "unsupported_format";
    case DocumentFailureKind::corruptDocument: return "corrupt_document";
    case DocumentFailureKind::encryptedDocument: return "encrypted_document";
    case DocumentFailureKind::tooLarge: return "too_large";
    case DocumentFailureKind::suspiciousArchive: return "suspicious_archive";
    // The one kind with two codes; timedOut has no effect on the others.
    case DocumentFailureKind::renderer: return timedOut ? "renderer_timeout" : "renderer_crashed";
    case DocumentFailureKind::notFound: return "not_found";
    case DocumentFailureKind::unexpected: return "unexpected";
  }
  // Reached only when kind holds a value outside the enumerators. Without a default case,
  // compilers can warn about a kind the switch does not handle.
  return "unexpected";
}

std::string DocumentFailure::text() const { return detail ? code() + " (" + *detail + ")" : code(); }

DocumentFailure unsupportedFormatFailure(std::optional<std::string> detail) {
  return {DocumentFailureKind::unsupportedFormat, std::move(detail)};
}
DocumentFailure corruptDocumentFailure(std::string detail) {
  return {DocumentFailureKind::corruptDocument, std::move(detail)};
}
// The detail is fixed, so text() gives "encrypted_document (OLE compound file)".
DocumentFailure encryptedDocumentFailure() { return {DocumentFailureKind::encryptedDocument, "OLE compound file"}; }
DocumentFailure tooLargeFailure() { return {DocumentFailureKind::tooLarge, std::nullopt}; }
DocumentFailure suspiciousArchiveFailure(std::optional<std::string> detail) {
  return {DocumentFailureKind::suspiciousArchive, std::move(detail)};
}
DocumentFailure rendererFailure(bool timedOut, std::optional<std::string> detail) {
  // The other builders leave out the third value, so timedOut keeps its default of false.
  return {DocumentFailureKind::renderer, std::move(detail), timedOut};
}
DocumentFailure notFoundFailure(std::string detail) { return {DocumentFailureKind::notFound, std::move(detail)}; }
DocumentFailure unexpectedFailure(std::string detail) { return {DocumentFailureKind::unexpected, std::move(detail)}; }

}  // namespace voma
