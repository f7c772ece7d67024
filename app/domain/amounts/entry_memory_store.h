#pragma once
// The entry sheet's memories in the preferences store: "compose_last" (last
// choices per book) and "compose_fee_pct" (fee percentages per book). Each write
// is a read-modify-write of the one text value that holds every book.
#include <optional>
#include <string_view>

#include "domain/amounts/compose_last.h"
#include "domain/amounts/fee_pct_memory.h"

class QSettings;

namespace voma {

class EntryMemoryStore {
 public:
  explicit EntryMemoryStore(QSettings& settings) : settings_(settings) {}

  std::optional<ComposeLast> readLast(std::string_view bookId) const;
  void writeLast(std::string_view bookId, const ComposeLast& last);

  std::optional<FeePctMemory> readFeePct(std::string_view bookId) const;
  void writeFeePct(std::string_view bookId, double outPct, double inPct);

 private:
  QSettings& settings_;
};

}  // namespace voma
