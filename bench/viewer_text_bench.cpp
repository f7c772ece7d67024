// The offline viewer's own converters on large and on hostile documents: the text
// of a 20 MB legacy Word file and the HTML of a 5 MB RTF file, then inputs built
// to make a careless reader loop, multiply or fail, each expected well under
// 100 ms.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "domain/viewer/compound_file.h"
#include "domain/viewer/document_preflight.h"
#include "domain/viewer/legacy_text.h"
#include "domain/viewer/rtf_to_html.h"
#include "domain/viewer/tests/compound_samples.h"

namespace {

using namespace voma;
using namespace voma::tests;

constexpr int kRounds = 5;

// A Word file whose main stream holds about `bytes` of 8-bit text in paragraphs,
// described by one piece per paragraph as an editor that saved often would leave it.
std::string largeWordFile(std::size_t bytes) {
  const std::string paragraph =
      "Quarterly expenses were reviewed by the finance team and the receipts \x93matched\x94 the ledger \x80 1,250.\r";
  WordSample sample;
  std::vector<Piece> pieces;
  while (sample.text.size() + paragraph.size() <= bytes) {
    pieces.push_back({static_cast<std::uint32_t>(paragraph.size()),
                      0x40000000u | static_cast<std::uint32_t>((1024 + sample.text.size()) * 2)});
    sample.text += paragraph;
  }
  sample.clx = pieceTableClx(pieces);
  return buildWordFile(sample);
}

std::string largeRtf(std::size_t bytes) {
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\*\\generator Riched20;}\\uc1 ";
  const std::string paragraph =
      "\\pard\\qj\\li360 Payment to {\\b supplier} for {\\i office} supplies: \\cf1 \\'80 120\\cf0 , "
      "{\\fs20 \\u20320?\\u22909? note} \\ldblquote approved\\rdblquote\\tab ok\\par\n";
  const std::string bullet = "\\pard\\bullet item with {\\ul underline} and \\u8364? sign\\par\n";
  for (int i = 0; rtf.size() < bytes; ++i) rtf += i % 5 == 4 ? bullet : paragraph;
  return rtf + "}";
}

double bestOf(const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < kRounds; ++i) best = std::min(best, bench::millisOf(work));
  return best;
}

// The process's CPU time for one run, which the machine's load changes less.
double cpuMillisOf(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Copying that many bytes into fresh memory: on a virtual machine the new pages
// alone can cost more than the reading.
double freshMemoryFloor(std::size_t bytes) {
  const std::string source(bytes, 'f');
  return bestOf([&] {
    const std::unique_ptr<char[]> target(new char[bytes]);
    std::memcpy(target.get(), source.data(), bytes);
    volatile char sink = target[bytes / 2];
    (void)sink;
  });
}

void timeHostile(const char* what, const std::function<std::size_t()>& work) {
  std::size_t result = 0;
  const double ms = bestOf([&] { result = work(); });
  std::printf("  %-52s %8.2f ms (result size %zu; target under 100 ms)\n", what, ms, result);
}

// Every sector but the first and the last is a DIFAT sector naming FAT sector 0
// 127 times, chained in a ring, under a header claiming four billion of each.
std::string cyclicDifat(std::size_t sectors) {
  CompoundLayout layout;
  layout.fatSectorCount = 0xFFFFFFFF;
  layout.firstDifatSector = 1;
  layout.difatSectorCount = 0xFFFFFFFF;
  const auto last = static_cast<std::uint32_t>(sectors - 1);
  layout.firstDirectorySector = last;
  layout.miniStreamCutoff = 0;
  std::vector<std::uint32_t> fat{0xFFFFFFFD};
  fat.resize(128, 0xFFFFFFFC);
  layout.sectors.push_back(tableSector(fat));
  for (std::uint32_t sector = 1; sector < last; ++sector) {
    std::vector<std::uint32_t> difat(127, 0);
    difat.push_back(sector + 1 < last ? sector + 1 : 1);
    layout.sectors.push_back(tableSector(difat));
  }
  layout.sectors.push_back(directoryEntry(u"Root Entry", 5, 1, 0xFFFFFFFF) +
                           directoryEntry(u"WordDocument", 2, 1, 0xFFFFFFFF));
  return assemble(layout);
}

}  // namespace

int main() {
  const std::string doc = largeWordFile(20u << 20);
  std::size_t paragraphs = 0;
  const double docMs = bestOf([&] { paragraphs = extractDocText(doc).size(); });
  const double docCpu = cpuMillisOf([&] { paragraphs = extractDocText(doc).size(); });
  std::printf("20 MB .doc (%zu bytes, %zu paragraphs): %.1f ms (CPU %.1f ms), %.0f MB/s; fresh-memory floor for "
              "the same bytes %.1f ms\n",
              doc.size(), paragraphs, docMs, docCpu, static_cast<double>(doc.size()) / 1e3 / docMs,
              freshMemoryFloor(doc.size()));

  const std::string rtf = largeRtf(5u << 20);
  std::size_t html = 0;
  const double rtfMs = bestOf([&] { html = rtfToHtml(rtf).value_or(std::string()).size(); });
  const double rtfCpu = cpuMillisOf([&] { html = rtfToHtml(rtf).value_or(std::string()).size(); });
  std::printf("5 MB RTF (%zu bytes, %zu bytes of HTML): %.1f ms (CPU %.1f ms), %.0f MB/s\n", rtf.size(), html, rtfMs,
              rtfCpu, static_cast<double>(rtf.size()) / 1e3 / rtfMs);

  std::printf("hostile inputs (best of %d):\n", kRounds);
  const std::string difat = cyclicDifat(40000);
  timeHostile("20 MB of DIFAT sectors in a ring, counts of 4 billion", [&] { return extractDocText(difat).size(); });
  WordSample many;
  many.text = std::string(1u << 20, 'w');
  many.clx = pieceTableClx(std::vector<Piece>(300000, Piece{4000000, 0x40000800}));
  const std::string manyPieces = buildWordFile(many);
  timeHostile("300,000 pieces each naming the whole 1 MB stream", [&] {
    const auto text = extractDocText(manyPieces);
    return text.empty() ? 0 : text.front().size();
  });
  std::string deep = pptRecord(0, 4000, utf16Bytes(u"deep"));
  for (int i = 0; i < 100000; ++i) deep = pptRecord(0x0F, 1000, deep);
  const std::string deepPpt = pptFile(deep);
  timeHostile("100,000 nested slide containers", [&] { return extractPptText(deepPpt).size(); });
  std::string numbers = "{\\rtf1 ";
  while (numbers.size() < (1u << 20)) numbers += "\\u99999999999 a\\fs99999999999999999999 \\li-99999999999 b";
  timeHostile("1 MB of \\u99999999999 and huge parameters", [&] { return rtfToHtml(numbers).value_or(std::string()).size(); });
  const std::string braces = std::string(1u << 20, '{') + "x" + std::string(1u << 20, '}');
  timeHostile("2 MB of nested braces", [&] { return rtfToHtml(braces).value_or(std::string()).size(); });
  std::string zip = "PK";
  zip.resize(20u << 20, 'P');
  timeHostile("20 MB ZIP without an end record", [&] {
    return std::get<DocumentFailure>(inspectDocument(zip, "a.docx")).text().size();
  });
  return 0;
}
