/*
 * Shrinks the caller's range to the whole 2 MiB pages inside it and passes those to madvise; where
 * MADV_HUGEPAGE is not defined, it does nothing.
 */
#include "domain/common/memory_advice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace voma {

void adviseLargePages([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  // Rounding start up and end down keeps neighbouring memory out: 1 MiB to 7 MiB becomes 2 MiB to
  // 6 MiB.
  const std::uintptr_t end = (begin + bytes) & ~(kLargePage - 1);
  if (start == nullptr || end <= first) return;
  // Only a hint: a refusal changes nothing but the speed.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace voma
