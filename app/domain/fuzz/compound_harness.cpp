// Compound files from other members: parsing never fails loudly, and no stream
// read out of one is longer than the file itself, however its chains loop.
#include <string>

#include "domain/fuzz/harnesses.h"
#include "domain/viewer/compound_file.h"

namespace voma::fuzz {

void fuzzCompound(std::string_view input) {
  constexpr std::string_view kName = "compound";
  const auto file = CompoundFile::parse(input);
  if (!file) return;
  for (const std::u16string_view stream : {u"WordDocument", u"1Table", u"0Table", u"PowerPoint Document", u"S"}) {
    const auto bytes = file->read(stream);
    if (bytes && bytes->size() > input.size()) broken(kName, "a stream longer than its file");
  }
}

}  // namespace voma::fuzz
