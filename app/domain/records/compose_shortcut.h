#pragma once
// A saved entry template of a book that prefills the entry sheet. A changed
// shortcut is a new record with the same id.
#include <cstdint>
#include <optional>
#include <string>

#include "domain/common/json_fwd.h"
#include "domain/records/tx.h"

namespace voma {

struct ComposeShortcut {
  std::string id;
  std::string bookId;
  std::string name;
  TxType type = TxType::expense;
  std::int64_t amountCents = 0;  // 0: no amount
  std::optional<std::string> categoryId;
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  std::string note;

  static ComposeShortcut fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const ComposeShortcut&) const = default;
};

}  // namespace voma
