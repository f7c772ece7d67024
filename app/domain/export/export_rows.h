#pragma once
// The texts of one exported row, and the amount, day and clock texts they use.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/common/clock.h"
#include "domain/records/tx.h"

namespace voma {

// What the row builders need to know of the book, filled by the export run.
struct BookExportLabels {
  // The account's title; "" for no id or an unknown one.
  std::function<std::string(const std::optional<std::string>&)> account;
  // The account's currency; none for no id or an unknown one.
  std::function<std::optional<std::string>(const std::optional<std::string>&)> accountCurrency;
  // (level-1 name, level-2 name); ("", "") for no id or an unknown one.
  std::function<std::pair<std::string, std::string>(const std::optional<std::string>&)> category;
  std::function<std::string(const std::string&)> member;
  std::string hiddenAccount;  // shown for a transfer whose counterparty is hidden
};

// Date, time, level-1 and level-2 category, account, amount, currency, member, note.
std::vector<std::string> exportFlowRow(const Tx& transaction, const BookExportLabels& labels);
// Date, time, from account, amount out, currency out, to account, amount in,
// currency in, member, note.
std::vector<std::string> exportTransferRow(const Tx& transaction, const BookExportLabels& labels);

// A plain decimal number in the currency's decimals: -123456 USD is "-1234.56".
std::string exportAmountText(std::int64_t units, std::string_view currency);
// The local date "2024-03-05" and time of day "09:07".
std::string exportDay(TimePoint moment);
std::string exportClock(TimePoint moment);

}  // namespace voma
