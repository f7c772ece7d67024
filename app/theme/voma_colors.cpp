#include "theme/voma_colors.h"

#include <algorithm>

#include "widgets/amount_colors.h"

namespace voma {

VomaColors::VomaColors(QObject* parent)
    : QObject(parent), income_(QColor::fromRgba(kAmountIncome)), expense_(QColor::fromRgba(kAmountExpense)) {}

void VomaColors::setDark(bool dark) {
  if (dark_ == dark && blend_ == (dark ? 1.0 : 0.0)) return;
  dark_ = dark;
  blend_ = dark ? 1.0 : 0.0;
  emit tokensChanged();
}

void VomaColors::setBlend(double blend) {
  blend = std::clamp(blend, 0.0, 1.0);
  if (blend_ == blend) return;
  blend_ = blend;
  emit tokensChanged();
}

VomaTokens VomaColors::tokens() const {
  const VomaTokens darkSet = VomaTokens::dark();
  return VomaTokens::light().lerp(&darkSet, blend_);
}

QColor VomaColors::amountTransfer() const { return QColor::fromRgba(amountTransferColor(dark_)); }

QColor VomaColors::txAmountColor(const QString& type) const {
  const std::string name = type.toStdString();
  if (name == txTypeName(TxType::expense)) return QColor::fromRgba(voma::txAmountColor(TxType::expense, dark_));
  if (name == txTypeName(TxType::income)) return QColor::fromRgba(voma::txAmountColor(TxType::income, dark_));
  return amountTransfer();
}

QColor VomaColors::docAmountColor(const QString& kind) const {
  return QColor::fromRgba(voma::docAmountColor(kind.toStdString(), dark_));
}

QColor VomaColors::flowBalanceColor(qint64 cents) const {
  return QColor::fromRgba(voma::flowBalanceColor(cents, tokens().ink));
}

}  // namespace voma
