#pragma once
// The pure rules by which a pulled book face and account list meet the local one.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records/op_record.h"

namespace voma {

// Whether a pulled text of the book's face (its name or base currency) replaces
// the local one. The newer stamp wins; equal stamps above 0 settle on the text
// that sorts last, so every device ends with the same; two unstamped texts take
// the pulled one only for a sender that writes no stamps (`legacy`).
bool takesBookField(std::int64_t pulledAt, std::int64_t localAt, std::string_view pulled, std::string_view local,
                    bool legacy);

// The stamp of a face value sent without one: the latest book edit whose text
// starts with `prefix` and ends with "→" and the value (trimmed, line breaks as
// spaces); 0 when no such edit is known.
std::int64_t legacyFaceAt(const std::vector<OpRecord>& records, std::string_view prefix, std::string_view value);

// A book's accounts before and after a merge, by id and JSON text.
struct AccountsOutcome {
  std::vector<std::string> added;
  bool shrank = false;
  std::vector<std::string> changed;
};
AccountsOutcome accountsOutcome(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after);

}  // namespace voma
