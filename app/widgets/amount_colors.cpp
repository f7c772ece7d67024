/*
 * Chooses the colour of an amount from its transaction type, its document kind or its sign, the
 * first two sharing the transfer grey as their fallback.
 */
#include "widgets/amount_colors.h"

namespace voma {

QRgb amountTransferColor(bool dark) { return dark ? 0xFFC8C2B6 : 0xFF4A4540; }

QRgb txAmountColor(TxType type, bool dark) {
  switch (type) {
    case TxType::expense: return kAmountExpense;
    case TxType::income: return kAmountIncome;
    // Leaves the switch for the common return below, the only colour here that depends on the
    // mode.
    case TxType::transfer: break;
  }
  return amountTransferColor(dark);
}

QRgb docAmountColor(std::string_view kind, bool dark) {
  if (kind == "income") return kAmountIncome;
  if (kind == "reimburse" || kind == "payment" || kind == "expense") return kAmountExpense;
  return amountTransferColor(dark);  // advance, collect, transfer
}

QRgb flowBalanceColor(int64_t cents, QRgb ink) {
  if (cents > 0) return kAmountIncome;
  if (cents < 0) return kAmountExpense;
  return ink;
}

}  // namespace voma
