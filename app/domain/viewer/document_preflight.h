#pragma once
// The check every document passes before it is rendered: which format it is,
// decided from its bytes and its name's extension, or why it is refused (empty,
// too large, unreadable, encrypted or a suspicious archive). Pure and synchronous.
#include <string_view>
#include <variant>

#include "domain/viewer/document_failure.h"
#include "domain/viewer/document_format.h"

namespace voma {

struct PreflightReport {
  DocumentFormat format;
  bool operator==(const PreflightReport&) const = default;
};

using PreflightOutcome = std::variant<PreflightReport, DocumentFailure>;

inline constexpr std::uint64_t kLargestDocumentBytes = 80ull * 1024 * 1024;
inline constexpr std::uint64_t kLargestUnpackedArchiveBytes = 300ull * 1024 * 1024;
inline constexpr std::size_t kMostArchiveEntries = 5000;
inline constexpr double kHighestCompressionRatio = 200.0;

// `name` is the document's display name; only its extension is used.
PreflightOutcome inspectDocument(std::string_view bytes, std::string_view name);

}  // namespace voma
