#pragma once
// What the success notice says after an entry was saved:
// "Expense 12.50(CNY) saved", or with the incoming side of a transfer between
// currencies "Transfer 1000(CNY) → 140(USD) saved".
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "domain/records/tx.h"

namespace voma {

struct AppLocalizations;

// An amount in notices: 2-decimal currencies without trailing ".00" and without
// grouping (1200 → "12", 1250 → "12.50"), others in their compact form.
QString noticeAmount(std::int64_t units, const std::string& currency);

struct SavedEntry {
  TxType type = TxType::expense;
  std::int64_t units = 0;
  std::string currency;  // empty when the account is gone
  std::optional<std::int64_t> incomingUnits;
  std::string toCurrency;
};

QString savedNotice(const SavedEntry& entry, const AppLocalizations& texts);
QString typeWord(TxType type, const AppLocalizations& texts);

}  // namespace voma
