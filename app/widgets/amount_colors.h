#pragma once
// The colours of amounts: income and positive flows in red, expenses and negative
// flows in teal, transfers in a quiet grey of the mode, zero in the ink colour.
#include <QColor>
#include <cstdint>
#include <string_view>

#include "domain/records/tx.h"

namespace voma {

inline constexpr QRgb kAmountIncome = 0xFFB84B50;
inline constexpr QRgb kAmountExpense = 0xFF4BB8B2;

QRgb amountTransferColor(bool dark);
QRgb txAmountColor(TxType type, bool dark);
// Document kinds by their record words; an unknown kind is coloured as a transfer,
// the neutral colour.
QRgb docAmountColor(std::string_view kind, bool dark);
QRgb flowBalanceColor(int64_t cents, QRgb ink);

}  // namespace voma
