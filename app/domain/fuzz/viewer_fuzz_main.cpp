// libFuzzer entry of one of the document viewer's harnesses, chosen at build time
// by VOMA_FUZZ_ENTRY. They need only the viewer's readers, so their programs are
// built from those sources alone.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  voma::fuzz::VOMA_FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
