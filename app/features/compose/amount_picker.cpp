/*
 * Holds the one amount being entered as an expression, a currency and a fresh mark in a single
 * AmountInput, and edits it for QML. Seeding, key presses, clearing and pasting change that input
 * and emit changed. Submitting reduces a formula in place, emits the value in minor units or emits
 * a failure notice. Hardware keys end in the same pressKey and submit calls that QML can make.
 */
#include "features/compose/amount_picker.h"

#include <QClipboard>
#include <QGuiApplication>

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/amount_keys.h"
#include "domain/amounts/amount_paste.h"
#include "domain/amounts/amount_text.h"
#include "domain/money/currencies.h"
#include "features/compose/qt_amount_keys.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

const AppLocalizations& textsOf(const QString& localeName) {
  return lookupAppLocalizations(isSupportedLocale(localeName) ? localeName : QStringLiteral("en"));
}

}  // namespace

void AmountPicker::seed(qint64 units, const QString& currency) {
  const std::string code = currency.toStdString();
  input_ = AmountInput{compactAmountUnits(units, std::optional<std::string_view>(code)), code, true};
  emit changed();
}

void AmountPicker::pressKey(const QString& key) {
  if (input_.pushKey(key.toStdString())) emit changed();
}

void AmountPicker::clear() {
  input_.expr.clear();
  input_.fresh = false;
  emit changed();
}

void AmountPicker::submit() {
  // A formula takes two submits: 12+3 becomes 15 and returns without chosen, and the next submit
  // emits 1500 in a currency with two decimals.
  if (input_.hasFormula()) {
    input_.equals();
    emit changed();
    return;
  }
  const std::int64_t units = evalAmountUnits(input_.expr, input_.currency);
  if (units > 0) {
    emit chosen(units);
    return;
  }
  emit notice(textsOf(localeName_).pick("Enter an amount", "Введите сумму", "请输入金额"), QStringLiteral("failure"));
}

void AmountPicker::paste(const QString& text) {
  const std::optional<std::string> amount =
      normalizeAmountPaste(text.toStdString(), currencyDecimals(input_.currency));
  // A refused paste leaves the input untouched, while an accepted one replaces the whole
  // expression, even a half-typed formula.
  if (!amount) {
    emit notice(textsOf(localeName_).pick("Can't read this amount", "Не удалось распознать сумму", "无法识别这个金额"),
                QStringLiteral("failure"));
    return;
  }
  input_.expr = *amount;
  input_.fresh = false;
  emit changed();
}

void AmountPicker::pasteClipboard() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  paste(clipboard ? clipboard->text() : QString());
}

bool AmountPicker::handleKey(int key, const QString& text, int modifiers, bool autoRepeat) {
  // Tested before the general key mapping, so the V of a paste shortcut never reaches it as a
  // typed character.
  if (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
    pasteClipboard();
    return true;
  }
  const auto onKey = [this](const std::string& name) { pressKey(QString::fromStdString(name)); };
  return handleAmountKey(amountKeyEventOf(key, text, modifiers, autoRepeat), onKey, [this] { submit(); }) ==
         KeyHandling::handled;
}

}  // namespace voma
