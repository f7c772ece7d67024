/*
 * Names a document's format or the reason it is refused, judging by its leading bytes first and
 * its name second. The size limits come before everything else, then the container picks the path:
 * ZIP packages are judged from their central directory alone, and old binary files and CSV lean on
 * the extension.
 */
#include "domain/viewer/document_preflight.h"

#include <set>
#include <string>

#include "domain/viewer/zip_directory.h"

namespace voma {

namespace {

// A refusal for one entry, or none when the entry may be unpacked.
std::optional<DocumentFailure> refusalOf(const ZipDirectoryEntry& entry) {
  // The match is on two dots anywhere, so a harmless "a..b.xml" is refused as well.
  if (entry.name.find("..") != std::string::npos || entry.name.starts_with('/')) {
    return suspiciousArchiveFailure(entry.name);
  }
  // The size test keeps the division away from zero. 1,000 bytes declared as 200,000 give exactly
  // 200.0 and pass; 200,001 are refused.
  if (entry.compressedSize > 0 &&
      static_cast<double>(entry.uncompressedSize) / entry.compressedSize > kHighestCompressionRatio) {
    return suspiciousArchiveFailure(entry.name + ": " + std::to_string(entry.compressedSize) + " \u2192 " +
                                    std::to_string(entry.uncompressedSize));
  }
  return std::nullopt;
}

PreflightOutcome inspectZip(std::string_view bytes, std::string_view name) {
  const auto entries = readZipCentralDirectory(bytes);
  if (!entries) return corruptDocumentFailure("central directory unreadable");
  if (entries->empty()) return corruptDocumentFailure("empty archive");
  if (entries->size() > kMostArchiveEntries) return suspiciousArchiveFailure();

  std::uint64_t unpacked = 0;
  std::set<std::string, std::less<>> names;
  for (const ZipDirectoryEntry& entry : *entries) {
    if (auto refusal = refusalOf(entry)) return *refusal;
    unpacked += entry.uncompressedSize;
    names.insert(entry.name);
  }
  // Entries that each pass the ratio test can still add up to too much.
  if (unpacked > kLargestUnpackedArchiveBytes) return tooLargeFailure();
  if (const auto format = formatFromOoxmlParts(names)) return PreflightReport{*format};
  return corruptDocumentFailure("no OOXML main part; extension says " + extensionOf(name));
}

}  // namespace

PreflightOutcome inspectDocument(std::string_view bytes, std::string_view name) {
  if (bytes.empty()) return corruptDocumentFailure("empty file");
  if (bytes.size() > kLargestDocumentBytes) return tooLargeFailure();
  switch (containerOf(bytes)) {
    case ContainerKind::pdf: return PreflightReport{DocumentFormat::pdf};
    case ContainerKind::rtf: return PreflightReport{DocumentFormat::rtf};
    // Word, Excel and PowerPoint share this container, so the extension has to decide.
    // Password-protected OOXML is also stored in it, which is why "report.docx" with these bytes
    // is reported as encrypted.
    case ContainerKind::ole: {
      const auto format = formatFromExtension(name);
      if (format == DocumentFormat::doc || format == DocumentFormat::ppt || format == DocumentFormat::xls) {
        return PreflightReport{*format};
      }
      return encryptedDocumentFailure();
    }
    case ContainerKind::zip: return inspectZip(bytes, name);
    case ContainerKind::unknown: break;
  }
  // CSV has no signature, so its extension counts only once no container was recognised.
  if (formatFromExtension(name) == DocumentFormat::csv) return PreflightReport{DocumentFormat::csv};
  return unsupportedFormatFailure("unrecognised container");
}

}  // namespace voma
