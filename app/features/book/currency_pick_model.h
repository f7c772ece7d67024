#pragma once
// What the currency picker shows and does: its rows for the search text, which
// codes may be picked, the rate beside each currency, and the manual rates its
// rate dialog sets or clears on the open book.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "domain/money/fx.h"

namespace voma {

class StateFollower;

class CurrencyPickModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY rowsChanged)
  Q_PROPERTY(bool showCrypto MEMBER showCrypto_ NOTIFY inputsChanged)
  Q_PROPERTY(bool cryptoPickable MEMBER cryptoPickable_ NOTIFY inputsChanged)
  Q_PROPERTY(bool canPick MEMBER canPick_ NOTIFY inputsChanged)
  Q_PROPERTY(QString selected MEMBER selected_ NOTIFY inputsChanged)
  Q_PROPERTY(QString baseCurrency MEMBER baseCurrency_ NOTIFY inputsChanged)
  // Only these codes may be picked; empty with hasAllowed off means every code.
  Q_PROPERTY(QStringList allowed MEMBER allowed_ NOTIFY inputsChanged)
  Q_PROPERTY(bool hasAllowed MEMBER hasAllowed_ NOTIFY inputsChanged)
  // On: the open book's rates; off: none of a book's, only the built-in ones.
  Q_PROPERTY(bool bookRates MEMBER bookRates_ NOTIFY inputsChanged)
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY inputsChanged)
  // Maps with "kind" ("header", "gap", "tile"); a header has "title"; a tile has
  // "code", "name", "first", "last", "pickable", "selected", "rate" (text or
  // empty) and "manual".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

 public:
  explicit CurrencyPickModel(QObject* parent = nullptr);
  ~CurrencyPickModel() override;

  QString search() const { return search_; }
  void setSearch(const QString& search);
  QVariantList rows() const { return rows_; }

  Q_INVOKABLE bool pickable(const QString& code) const;
  // The rate dialog for a currency: "title", "initial" and "canClear"; empty for the base currency.
  Q_INVOKABLE QVariantMap rateDialog(const QString& code) const;
  // The rate a typed text will store, as the dialog shows it before saving; empty when refused.
  Q_INVOKABLE QString ratePreview(const QString& text) const;
  // Which way the rate goes, with the typed value once it reads: "1 USD = 1.500000 EUR",
  // "1 USD = … EUR" while it does not.
  Q_INVOKABLE QString rateLine(const QString& code, const QString& text) const;
  // Why the typed rate is refused; empty when it reads or nothing is typed yet.
  Q_INVOKABLE QString rateFault(const QString& text) const;
  // Stores the typed rate for the code; false (and nothing stored) when the text is refused.
  Q_INVOKABLE bool saveRate(const QString& code, const QString& text);
  Q_INVOKABLE void clearRate(const QString& code);

 signals:
  void inputsChanged();
  void rowsChanged();

 private:
  void rebuild();
  BookFx shownFx() const;
  BookFx openBookFx() const;
  QVariantMap tile(const struct CurrencyRow& row, const BookFx& fx) const;

  QString search_;
  bool showCrypto_ = false;
  bool cryptoPickable_ = true;
  bool canPick_ = true;
  QString selected_;
  QString baseCurrency_;
  QStringList allowed_;
  bool hasAllowed_ = false;
  bool bookRates_ = true;
  QString localeName_ = QStringLiteral("en");
  QVariantList rows_;
  StateFollower* follower_ = nullptr;
};

}  // namespace voma
