#pragma once
// What one ledger row shows of an entry: its title, the line under it, and the
// amounts in the trailing column, by the rules of the whole book or one account.
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "domain/ledger/ledger_facts.h"
#include "domain/records/tx.h"
#include "l10n/app_localizations.h"

namespace voma {

struct TxRowContext {
  const LedgerFacts& facts;
  const AppLocalizations& texts;
  QString baseCurrency;
  const Account* pageAccount = nullptr;   // account mode only
  std::optional<std::int64_t> balanceAfter;  // shown only when balances may be seen
  bool canSeeBalance = false;
};

struct TxRowView {
  bool transfer = false;
  QString title;  // not a transfer: the category, or the fallback word
  QString transferFrom;
  QString transferTo;
  QString parts;  // the subtitle's parts joined by " · "
  QString note;   // on one line
  QString time;
  QString iconKey;
  std::int64_t iconColor = 0;
  int fileCount = 0;
  QString amountKind;  // "expense", "income" or "transfer": the colour
  QString amountCode;  // a code before the main amount (a foreign entry in the whole book)
  QString amount;
  QString approx;  // "≈ CNY -70.00" under a foreign entry in the whole book
  QString secondCode;
  QString second;
  QString balance;

  QVariantMap toMap() const;
};

TxRowView txRowView(const Tx& tx, const TxRowContext& context);

}  // namespace voma
