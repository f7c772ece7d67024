#pragma once
// The invariant every record reader keeps: what it accepted and wrote back, it
// reads again to the same thing.
#include <exception>
#include <string>
#include <string_view>

#include "domain/common/json.h"
#include "domain/fuzz/harnesses.h"

namespace voma::fuzz {

template <class Record>
void readBack(std::string_view harness, std::string_view name, const Json& json) {
  Json once;
  try {
    once = Record::fromJson(json).toJson();
  } catch (const std::exception&) {
    return;  // refused: the reader's right
  }
  try {
    if (Record::fromJson(once).toJson() != once) {
      broken(harness, std::string(name) + " reads its own output differently: " + once.dump());
    }
  } catch (const std::exception& error) {
    broken(harness, std::string(name) + " refuses its own output (" + error.what() + "): " + once.dump());
  }
}

// The input as JSON; discarded when it is none.
inline Json parseInput(std::string_view input) { return Json::parse(input.begin(), input.end(), nullptr, false); }

}  // namespace voma::fuzz
