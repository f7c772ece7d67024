/*
 * Keeps two pieces of state, the dark flag and the blend, and computes the token colours from the
 * blend whenever they are read. Both setters announce a change through the one tokensChanged
 * signal, on which QML reads the colours again. The static conversions turn QML's strings and
 * numbers into the types of the amount colour rules and keep no state.
 */
#include "theme/voma_colors.h"

#include <algorithm>

#include "widgets/amount_colors.h"

namespace voma {

VomaColors::VomaColors(QObject* parent)
    : QObject(parent), income_(QColor::fromRgba(kAmountIncome)), expense_(QColor::fromRgba(kAmountExpense)) {}

void VomaColors::setDark(bool dark) {
  // Returns early only if the blend also rests at the mode's end; setDark(true) at a blend of 0.5
  // still jumps to 1. A caller that animates must therefore set the blend after the mode.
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

// Follows the flag and not the blend, so it switches at once while the tokens are still fading.
QColor VomaColors::amountTransfer() const { return QColor::fromRgba(amountTransferColor(dark_)); }

QColor VomaColors::txAmountColor(const QString& type, bool dark) {
  const std::string name = type.toStdString();
  // A word that is neither expense nor income keeps this value and gets the transfer colour.
  TxType kind = TxType::transfer;
  if (name == txTypeName(TxType::expense)) kind = TxType::expense;
  if (name == txTypeName(TxType::income)) kind = TxType::income;
  return QColor::fromRgba(voma::txAmountColor(kind, dark));
}

QColor VomaColors::docAmountColor(const QString& kind, bool dark) {
  return QColor::fromRgba(voma::docAmountColor(kind.toStdString(), dark));
}

QColor VomaColors::flowBalanceColor(qint64 cents, const QColor& ink) {
  return QColor::fromRgba(voma::flowBalanceColor(cents, ink.rgba()));
}

QColor VomaColors::fromArgb(double argb) {
  // QML numbers arrive as doubles, which hold 32-bit values exactly. An opaque colour such as
  // 0xFF000000 exceeds a signed int, hence the wide cast before the low 32 bits are kept.
  return QColor::fromRgba(static_cast<QRgb>(static_cast<uint64_t>(argb) & 0xFFFFFFFFu));
}

}  // namespace voma
