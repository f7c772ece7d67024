#pragma once
// A change record: who did what to which thing, when, from which device, with the
// amounts before and after where money changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/clock.h"
#include "domain/common/json_fwd.h"

namespace voma {

struct OpRecord {
  std::optional<std::string> fromCurrency;  // left out by the writer for 2-decimal currencies
  std::optional<std::string> toCurrency;
  std::string id;
  TimePoint at{};
  std::string actorId;
  std::optional<std::string> deviceId;
  std::string scope;   // "book", "member", "tx", "account"
  std::string action;  // "add", "edit", "delete", "remove"
  std::optional<std::string> txType;
  std::optional<std::int64_t> fromCents;
  std::optional<std::int64_t> toCents;
  std::optional<std::string> text;
  std::optional<std::string> subjectId;

  bool operator==(const OpRecord&) const = default;
  static OpRecord fromJson(const Json& obj);
  Json toJson() const;
};

// The object elements of a list, each read as a change record; anything but a
// list gives no records. A failing element fails the whole list.
std::vector<OpRecord> opRecordsFromJson(const Json& value);

}  // namespace voma
