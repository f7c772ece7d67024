// libFuzzer entry of one harness, chosen at build time by VOMA_FUZZ_HARNESS.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto run = [] {
    for (const voma::fuzz::Harness& harness : voma::fuzz::harnesses()) {
      if (harness.name == VOMA_FUZZ_HARNESS) return harness.run;
    }
    voma::fuzz::broken(VOMA_FUZZ_HARNESS, "no such harness");
  }();
  run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
