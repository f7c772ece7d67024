#include "domain/fuzz/harnesses.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace voma::fuzz {

const std::vector<Harness>& harnesses() {
  static const std::vector<Harness> all{
      {"records", fuzzRecords}, {"config", fuzzConfig}, {"pairing", fuzzPairing},
      {"rates", fuzzRates},     {"seals", fuzzSeals},     {"sync", fuzzSync},
      {"preflight", fuzzPreflight}, {"compound", fuzzCompound}, {"doc", fuzzDoc},
      {"ppt", fuzzPpt},         {"rtf", fuzzRtf},
  };
  return all;
}

void broken(std::string_view harness, std::string_view what) {
  std::fprintf(stderr, "voma fuzz %s: %s\n", std::string(harness).c_str(), std::string(what).c_str());
  std::abort();
}

}  // namespace voma::fuzz
