// The preflight of documents from other members: any bytes under any name give a
// report or a failure, and the signature always wins.
#include <variant>

#include "domain/fuzz/harnesses.h"
#include "domain/viewer/document_preflight.h"

namespace voma::fuzz {

void fuzzPreflight(std::string_view input) {
  constexpr std::string_view kName = "preflight";
  // The first byte gives the length of the document's name, which follows it.
  std::string_view name;
  if (!input.empty()) {
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 32, input.size() - 1);
    name = input.substr(1, length);
    input.remove_prefix(1 + length);
  }
  const PreflightOutcome outcome = inspectDocument(input, name);
  const auto* report = std::get_if<PreflightReport>(&outcome);
  const ContainerKind container = containerOf(input);
  if (container == ContainerKind::pdf && (!report || report->format != DocumentFormat::pdf)) {
    broken(kName, "a PDF signature not reported as PDF");
  }
  if (container == ContainerKind::rtf && (!report || report->format != DocumentFormat::rtf)) {
    broken(kName, "an RTF signature not reported as RTF");
  }
  if (input.empty() && report) broken(kName, "an empty document passed");
  if (report && container == ContainerKind::zip && !formatInfo(report->format).mainPart) {
    broken(kName, "a ZIP reported as a format without a main part");
  }
  if (const auto* failure = std::get_if<DocumentFailure>(&outcome); failure && failure->code().empty()) {
    broken(kName, "a failure without a code");
  }
}

}  // namespace voma::fuzz
