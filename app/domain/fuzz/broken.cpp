// Kept apart from the list of harnesses, so that a fuzz program built from a few
// harnesses links without the others.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "domain/fuzz/harnesses.h"

namespace voma::fuzz {

void broken(std::string_view harness, std::string_view what) {
  std::fprintf(stderr, "voma fuzz %s: %s\n", std::string(harness).c_str(), std::string(what).c_str());
  std::abort();
}

}  // namespace voma::fuzz
