// Each of the viewer's readers of outside bytes on the worst input we know for
// it, at the largest size the viewer takes in (80 MiB): inputs whose few bytes
// each make many. Google Benchmark times the reading; the counter peak_MB is
// the most memory one reading held on top of its input, measured once in a
// forked child from its peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "domain/viewer/document_preflight.h"
#include "domain/viewer/legacy_text.h"
#include "domain/viewer/rtf_to_html.h"
#include "domain/viewer/tests/compound_samples.h"
#include "domain/viewer/tests/xls_samples.h"
#include "domain/viewer/xls_workbook.h"
#include "state/viewer/document_preparation.h"
#include "state/viewer/tests/fake_viewer_assets.h"

namespace {

using namespace voma;
using namespace voma::tests::xls;
namespace fs = std::filesystem;

constexpr std::size_t kLimit = kLargestDocumentBytes;
constexpr std::size_t kStreamBytes = kLimit - (2u << 20);

std::size_t residentBytes() {
  std::size_t pages[2] = {0, 0};
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%zu %zu", &pages[0], &pages[1]) != 2) pages[1] = 0;
    std::fclose(statm);
  }
  return pages[1] * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The child's peak resident size less what it had when it began, both taken
// in the child and sent back through a pipe.
double peakMegabytesOf(const std::function<void()>& work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::size_t before = residentBytes();
    work();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = std::max(0.0, static_cast<double>(usage.ru_maxrss) * 1024.0 - static_cast<double>(before));
    if (write(pipeEnds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  double peak = -1;
  if (read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return peak / (1024.0 * 1024.0);
}

void runReader(benchmark::State& state, const std::string& input, const std::function<std::size_t(const std::string&)>& read) {
  state.counters["peak_MB"] = peakMegabytesOf([&] { benchmark::DoNotOptimize(read(input)); });
  state.counters["input_MB"] = static_cast<double>(input.size()) / (1024.0 * 1024.0);
  for (auto _ : state) benchmark::DoNotOptimize(read(input));
}

// As many whole pieces as fit between head and tail within size, made by doubling.
std::string repeatedTo(std::string_view piece, std::size_t size, std::string head = {}, std::string_view tail = {}) {
  const std::size_t count = (size - head.size() - tail.size()) / piece.size();
  std::string run(piece);
  while (run.size() * 2 <= count * piece.size()) run += run;
  run += run.substr(0, count * piece.size() - run.size());
  return head + run + std::string(tail);
}

std::size_t rtfSize(const std::string& rtf) { return rtfToHtml(rtf).value_or(std::string()).size(); }

void BM_RtfRunOfTabWords(benchmark::State& state) {
  runReader(state, repeatedTo("\\tab ", kLimit, "{\\rtf1 ", "}"), rtfSize);
}
void BM_RtfLongColourTable(benchmark::State& state) {
  runReader(state, repeatedTo(";", kLimit, "{\\rtf1{\\colortbl", "}}"), rtfSize);
}
// Nothing is made, so nothing stops it early: the whole input is read.
void BM_RtfSkippedDestination(benchmark::State& state) {
  runReader(state, repeatedTo("\\tab ", kLimit, "{\\rtf1{\\*\\x ", "}ok}"), rtfSize);
}

std::string longSharedString() {
  return record(0x00FC, u32(1) + u32(1) + u16(8000) + compressed(std::string(8000, 's')));
}

// Cells naming it, row by row over the whole grid and again, up to size.
std::string cellsNamingIt(std::size_t size) {
  std::string grid;
  for (std::uint32_t i = 0; i < kXlsMostCells && grid.size() + 14 <= size; ++i) {
    grid += record(0x00FD, cell(static_cast<std::uint16_t>(i / kXlsMaxColumns), static_cast<std::uint16_t>(i % kXlsMaxColumns)) + u32(0));
  }
  return repeatedTo(grid, size);
}

std::size_t sheetCount(const std::string& file) { return readXlsWorkbook(file).value_or(std::vector<XlsSheet>{}).size(); }

void BM_XlsSharedStringNamedByEveryCell(benchmark::State& state) {
  runReader(state,
            voma::tests::buildCompoundFile({{u"Workbook", workbookStream(longSharedString(), {{"S", cellsNamingIt(kStreamBytes)}})}}, 12),
            sheetCount);
}

void BM_XlsSheetRecordsNamingOneSheet(benchmark::State& state) {
  const std::string sst = longSharedString();
  const std::size_t records = kStreamBytes / 2 / 13;
  const auto sheetAt = static_cast<std::uint32_t>(bof().size() + sst.size() + records * 13 + eof().size());
  const std::string sheetRecord = record(0x0085, u32(sheetAt) + std::string("\0\0\1\0S", 5));
  std::string stream = bof() + sst;
  stream.reserve(kStreamBytes);
  for (std::size_t i = 0; i < records; ++i) stream += sheetRecord;
  stream += eof() + bof() + cellsNamingIt(kXlsMostCells * 14) + eof();
  runReader(state, voma::tests::buildCompoundFile({{u"Workbook", stream}}, 12), sheetCount);
}

// Pieces of the piece table that each name the whole text again.
void BM_DocPiecesNamingTheWholeText(benchmark::State& state) {
  voma::tests::WordSample sample;
  sample.text = std::string(1u << 20, 'w');
  sample.clx = voma::tests::pieceTableClx(std::vector<voma::tests::Piece>(300000, voma::tests::Piece{4000000, 0x40000800}));
  runReader(state, voma::tests::buildWordFile(sample), [](const std::string& file) { return extractDocText(file).size(); });
}

void BM_PptNestedContainers(benchmark::State& state) {
  std::string deep = voma::tests::pptRecord(0, 4000, voma::tests::utf16Bytes(u"deep"));
  for (int i = 0; i < 100000; ++i) deep = voma::tests::pptRecord(0x0F, 1000, deep);
  runReader(state, voma::tests::pptFile(deep), [](const std::string& file) { return extractPptText(file).size(); });
}

void BM_PreflightZipWithoutEndRecord(benchmark::State& state) {
  std::string zip = "PK";
  zip.resize(kLimit, 'P');
  runReader(state, zip, [](const std::string& bytes) { return std::get<DocumentFailure>(inspectDocument(bytes, "a.docx")).text().size(); });
}

// The whole preparation of a page for a text file of tabs: read, made RTF,
// converted once and refused as too large.
void BM_PrepareTextFileOfTabs(benchmark::State& state) {
  const fs::path base = fs::temp_directory_path() / ("voma-budget-bench-" + std::to_string(getpid()));
  voma::tests::writeFakeViewerAssets(base / "assets");
  runReader(state, std::string(static_cast<std::size_t>(state.range(0)), '\t'), [&](const std::string& text) {
    return prepareDocument(bytesDocumentSource(text, "tabs.txt"), base / "assets", [&] { return base / "root"; }).index();
  });
  fs::remove_all(base);
}

}  // namespace

BENCHMARK(BM_RtfRunOfTabWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfLongColourTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfSkippedDestination)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsSharedStringNamedByEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsSheetRecordsNamingOneSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocPiecesNamingTheWholeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PptNestedContainers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreflightZipWithoutEndRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareTextFileOfTabs)->Arg(8 << 20)->Arg(static_cast<int64_t>(kLimit))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
