/*
 * Decides between pulled and local values from the arguments alone, without touching any state, so
 * the same input gives the same answer on each device.
 */
#include "state/sync/pulled/face_rules.h"

#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/sync/code_unit_order.h"

namespace voma {

bool takesBookField(std::int64_t pulledAt, std::int64_t localAt, std::string_view pulled, std::string_view local,
                    bool legacy) {
  if (pulledAt != localAt) return pulledAt > localAt;
  if (pulledAt <= 0) return legacy;
  // With both stamps at 5, a device holding "Home" takes "Trip" and one holding "Trip" keeps it;
  // identical texts leave the local one.
  return codeUnitLess(local, pulled);  // the order every peer sorts texts in
}

namespace {

std::string oneLineTrimmed(std::string_view value) {
  std::string text(trimWhiteSpace(value));
  // Each break becomes its own space, so "\r\n" inside a value gives two.
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

std::int64_t legacyFaceAt(const std::vector<OpRecord>& records, std::string_view prefix, std::string_view value) {
  const std::string tail = "→" + oneLineTrimmed(value);
  std::int64_t latest = 0;
  for (const OpRecord& record : records) {
    if (record.scope != "book" || record.action != "edit" || !record.text) continue;
    const std::string& text = *record.text;
    if (!text.starts_with(prefix) || !text.ends_with(tail)) continue;
    latest = std::max(latest, Clock::toMillis(record.at));
  }
  return latest;
}

AccountsOutcome accountsOutcome(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
  AccountsOutcome outcome;
  // Compares counts only: one account removed and another added leaves this false, and the removed
  // id is not reported.
  outcome.shrank = after.size() < before.size();
  for (const auto& [id, text] : after) {
    const auto old = before.find(id);
    if (old == before.end()) {
      outcome.added.push_back(id);
    } else if (old->second != text) {
      outcome.changed.push_back(id);
    }
  }
  return outcome;
}

}  // namespace voma
