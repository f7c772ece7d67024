#pragma once
// The palette as QML sees it: the current mode's tokens (blended while the theme
// animates), the fixed colours, and the colours of amounts.
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "theme/voma_tokens.h"

namespace voma {

class VomaColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY tokensChanged)
  // 0 shows the light set, 1 the dark one; the frame animates it on a mode change.
  Q_PROPERTY(double blend READ blend WRITE setBlend NOTIFY tokensChanged)
  Q_PROPERTY(QColor canvas READ canvas NOTIFY tokensChanged)
  Q_PROPERTY(QColor card READ card NOTIFY tokensChanged)
  Q_PROPERTY(QColor ink READ ink NOTIFY tokensChanged)
  Q_PROPERTY(QColor inkMuted READ inkMuted NOTIFY tokensChanged)
  Q_PROPERTY(QColor hairline READ hairline NOTIFY tokensChanged)
  Q_PROPERTY(QColor accentInk READ accentInk NOTIFY tokensChanged)
  Q_PROPERTY(QColor accentFill READ accentFill NOTIFY tokensChanged)
  Q_PROPERTY(QColor amountTransfer READ amountTransfer NOTIFY tokensChanged)
  Q_PROPERTY(QColor gold MEMBER gold_ CONSTANT)
  Q_PROPERTY(QColor onGold MEMBER onGold_ CONSTANT)
  Q_PROPERTY(QColor deepGold MEMBER deepGold_ CONSTANT)
  Q_PROPERTY(QColor error MEMBER error_ CONSTANT)
  // Error words (a delete button, a fall): the error colour on light grounds, a
  // lighter red on dark ones, where the error colour itself reads too faintly.
  Q_PROPERTY(QColor errorInk READ errorInk NOTIFY tokensChanged)
  // Words of a gain, readable on the grounds of either theme.
  Q_PROPERTY(QColor successInk READ successInk NOTIFY tokensChanged)
  Q_PROPERTY(QColor secondary MEMBER secondary_ CONSTANT)
  Q_PROPERTY(QColor amountIncome MEMBER income_ CONSTANT)
  Q_PROPERTY(QColor amountExpense MEMBER expense_ CONSTANT)

 public:
  explicit VomaColors(QObject* parent = nullptr);

  bool dark() const { return dark_; }
  void setDark(bool dark);
  double blend() const { return blend_; }
  void setBlend(double blend);

  VomaTokens tokens() const;
  QColor canvas() const { return QColor::fromRgba(tokens().canvas); }
  QColor card() const { return QColor::fromRgba(tokens().card); }
  QColor ink() const { return QColor::fromRgba(tokens().ink); }
  QColor inkMuted() const { return QColor::fromRgba(tokens().inkMuted); }
  QColor hairline() const { return QColor::fromRgba(tokens().hairline); }
  QColor accentInk() const { return QColor::fromRgba(tokens().accentInk); }
  QColor accentFill() const { return QColor::fromRgba(tokens().accentFill); }
  QColor amountTransfer() const;
  QColor errorInk() const { return dark_ ? QColor::fromRgba(fixed_colors::kErrorOnDark) : error_; }
  QColor successInk() const {
    return QColor::fromRgba(dark_ ? fixed_colors::kSuccessOnDark : fixed_colors::kSuccessInk);
  }

  // Transaction types and document kinds by their record words. What a colour
  // depends on is passed in (VomaColors.dark, VomaColors.ink), so that a QML
  // binding follows a change of theme.
  Q_INVOKABLE static QColor txAmountColor(const QString& type, bool dark);
  Q_INVOKABLE static QColor docAmountColor(const QString& kind, bool dark);
  Q_INVOKABLE static QColor flowBalanceColor(qint64 cents, const QColor& ink);
  // A record's colour, stored as a 32-bit ARGB number.
  Q_INVOKABLE static QColor fromArgb(double argb);

 signals:
  void tokensChanged();

 private:
  bool dark_ = false;
  double blend_ = 0;
  const QColor gold_{QColor::fromRgba(fixed_colors::kGold)};
  const QColor onGold_{QColor::fromRgba(fixed_colors::kOnGold)};
  const QColor deepGold_{QColor::fromRgba(fixed_colors::kDeepGold)};
  const QColor error_{QColor::fromRgba(fixed_colors::kError)};
  const QColor secondary_{QColor::fromRgba(fixed_colors::kSecondary)};
  const QColor income_;
  const QColor expense_;
};

}  // namespace voma
