// The AI spreadsheet reader on its worst inputs at the held file's limit: how long
// a workbook made to multiply takes to become prompt text, and how much memory the
// reading holds at its peak beyond what the process held before it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "domain/ai/spreadsheet_csv.h"
#include "domain/ai/tests/hostile_workbooks.h"

namespace {

// A /proc/self/status figure in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// Starts the peak of the resident memory again from what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void readWorkbook(benchmark::State& state, const std::string& book) {
  double peakMiB = 0;
  std::size_t textBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetPeak();
    const long before = statusKiB("VmRSS");
    state.ResumeTiming();
    const auto read = voma::spreadsheetCsv(book, "hostile.xlsx");
    benchmark::DoNotOptimize(read);
    state.PauseTiming();
    peakMiB = std::max(peakMiB, static_cast<double>(statusKiB("VmHWM") - before) / 1024.0);
    textBytes = read ? read->text.size() : 0;
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["text_KiB"] = static_cast<double>(textBytes) / 1024.0;
  state.counters["file_KiB"] = static_cast<double>(book.size()) / 1024.0;
}

// The case that froze the window: one shared string at the part limit that every
// cell names.
void BM_HugeSharedStringNamedEverywhere(benchmark::State& state) {
  static const std::string book = voma::test::hugeSharedStringWorkbook(10'000);
  readWorkbook(state, book);
}
BENCHMARK(BM_HugeSharedStringNamedEverywhere)->Unit(benchmark::kMillisecond)->Iterations(3);

// The most cells a part holds, stored in the order that makes the reader sort.
void BM_TinyCellsLastRowFirst(benchmark::State& state) {
  static const std::string book = voma::test::tinyCellsBackwardsWorkbook();
  readWorkbook(state, book);
}
BENCHMARK(BM_TinyCellsLastRowFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
