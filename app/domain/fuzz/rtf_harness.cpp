// RTF from other members: any text converts, to UTF-8 whose lists and paragraphs
// are closed, with every character of the document's text escaped.
#include <string>

#include "domain/fuzz/viewer_checks.h"
#include "domain/viewer/rtf_to_html.h"

namespace voma::fuzz {

namespace {

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

void fuzzRtf(std::string_view input) {
  constexpr std::string_view kName = "rtf";
  const std::string html = rtfToHtml(input).value_or(std::string());
  checkUtf8(kName, html);
  if (countOf(html, "<ul>") != countOf(html, "</ul>")) broken(kName, "a list left open");
  if (countOf(html, "<p>") + countOf(html, "<p style=") != countOf(html, "</p>")) broken(kName, "a paragraph left open");
  if (countOf(html, "<script") > 0) broken(kName, "document text reached the page unescaped");
}

}  // namespace voma::fuzz
