#pragma once
// One amount asked of the user outside the entry sheet: seeded with an amount so
// that the first digit replaces it, typed on the pad or the keyboard, pasted, and
// given back in minor units only when it is above 0. A formula is reduced to its
// value first, so a confirm on a formula shows the value and waits for another.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "domain/amounts/amount_input.h"

namespace voma {

class AmountPicker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString formula READ formula NOTIFY changed)
  Q_PROPERTY(bool hasFormula READ hasFormula NOTIFY changed)
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)

 public:
  using QObject::QObject;

  Q_INVOKABLE void seed(qint64 units, const QString& currency);
  QString currency() const { return QString::fromStdString(input_.currency.value_or("")); }
  QString text() const { return QString::fromStdString(input_.text()); }
  QString formula() const { return QString::fromStdString(input_.formula()); }
  bool hasFormula() const { return input_.hasFormula(); }
  const AmountInput& input() const { return input_; }

  Q_INVOKABLE void pressKey(const QString& key);
  Q_INVOKABLE void clear();
  // Confirm: reduces a formula, else emits chosen with the units above 0, else
  // tells the user to enter an amount.
  Q_INVOKABLE void submit();
  // Pastes the text (the clipboard's when none is given); an unreadable one is refused.
  Q_INVOKABLE void paste(const QString& text = QString());
  Q_INVOKABLE void pasteClipboard();
  // A hardware key; true when taken. Ctrl+V pastes, Escape is the sheet's.
  Q_INVOKABLE bool handleKey(int key, const QString& text, int modifiers, bool autoRepeat);

 signals:
  void changed();
  void chosen(qint64 units);
  void notice(const QString& text, const QString& kind);

 private:
  AmountInput input_;
  QString localeName_ = QStringLiteral("en");
};

}  // namespace voma
