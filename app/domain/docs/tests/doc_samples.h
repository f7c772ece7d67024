#pragma once
// Small values the document tests build again and again.
#include <cstdint>
#include <string>

#include "domain/docs/doc_flow.h"

namespace voma::tests {

inline DocRevision revised(std::int64_t cents) {
  DocRevision revision;
  revision.amountCents = cents;
  return revision;
}

inline TxFile fileNamed(const std::string& id) {
  TxFile file;
  file.id = id;
  return file;
}

}  // namespace voma::tests
