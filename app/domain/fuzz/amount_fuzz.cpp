// libFuzzer harness for the amount parser, the paste normaliser, amount typing
// and the entry memories: any input must keep every rule of amount_invariants.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "domain/amounts/tests/amount_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string err = voma::amount_invariants::checkAll(text);
  if (!err.empty()) {
    std::fprintf(stderr, "voma amount fuzz: %s\n", err.c_str());
    std::abort();
  }
  return 0;
}
