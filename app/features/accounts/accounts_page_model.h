#pragma once
// What the accounts page shows for the open book: the accounts this member's
// rights cover, grouped by type in the types' order, the merchant types further
// grouped by merchant with a sum per group, filtered by a search over account and
// merchant names; the net-worth headline with its breakdown by type; and the
// reorders a drag in manage mode asks for. Balances are walked once per change.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class AccountsPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(bool managing READ managing WRITE setManaging NOTIFY changed)
  // One section per type with accounts left: {type, title, merchant, rows, groups}.
  // Rows {id, name, icon, color, hidden, currency, cents, approx (base units or
  // undefined)}; groups {key, merchantId, title, icon, color, rows, hasSum, sum, approximate}.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  // Whether the book has any account this member sees, hidden ones included:
  // search and manage stay offered so hidden accounts can be shown again.
  Q_PROPERTY(bool hasAccounts READ hasAccounts NOTIFY changed)
  Q_PROPERTY(bool filtering READ filtering NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(bool seesBalance READ seesBalance NOTIFY changed)
  Q_PROPERTY(QString baseCurrency READ baseCurrency NOTIFY changed)
  // {cents, approximate, totals: [{title, code, approximate, hasAmount, cents,
  // decimals, lines: [{code, cents, decimals}]}]}
  Q_PROPERTY(QVariantMap netWorth READ netWorth NOTIFY changed)

 public:
  explicit AccountsPageModel(QObject* parent = nullptr);
  ~AccountsPageModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  bool managing() const { return managing_; }
  void setManaging(bool on);
  QVariantList sections() const { return sections_; }
  bool hasAccounts() const { return hasAccounts_; }
  bool filtering() const { return !query_.trimmed().isEmpty(); }
  QString emptyText() const;
  bool seesBalance() const { return seesBalance_; }
  QString baseCurrency() const { return baseCurrency_; }
  QVariantMap netWorth() const { return netWorth_; }

  // The ids of one card's accounts in shown order; the state moves the one at
  // `from` to `to` among exactly their places.
  Q_INVOKABLE void reorderAccounts(const QStringList& ids, int from, int to);
  // The merchant ids of one type's groups in shown order, "" for the group without one.
  Q_INVOKABLE void reorderGroups(const QString& type, const QStringList& merchantIds, int from, int to);
  // Whether the account has entries, as the editor is opened.
  Q_INVOKABLE bool hasLedger(const QString& accountId) const;

 signals:
  void changed();

 private:
  void rebuild();

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  QString query_;
  bool managing_ = false;
  QVariantList sections_;
  bool hasAccounts_ = false;
  bool seesBalance_ = false;
  QString baseCurrency_ = QStringLiteral("CNY");
  QVariantMap netWorth_;
};

}  // namespace voma
