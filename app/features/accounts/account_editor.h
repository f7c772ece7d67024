#pragma once
// The editor of one account of the open book: its name, icon, currency and hidden
// flag, kept here until Save, and deleting it. Whether the account had entries is
// taken once as the editor opens: then its currency may only switch to its ledger
// twin (USD and USDT), or not at all. Refusals say why in `refused`.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "domain/records/account.h"

namespace voma {

class AccountEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)
  // Setting it reads the account as it stands and whether it has entries now.
  Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY changed)
  Q_PROPERTY(bool found READ found NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(double color READ color NOTIFY changed)
  Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
  Q_PROPERTY(QString typeTitle READ typeTitle NOTIFY changed)
  Q_PROPERTY(bool hadLedger READ hadLedger NOTIFY changed)
  // The codes the currency may switch between once there are entries.
  Q_PROPERTY(QStringList twins READ twins NOTIFY changed)
  Q_PROPERTY(bool currencyLocked READ currencyLocked NOTIFY changed)
  // The note under the currency row; empty when nothing holds it.
  Q_PROPERTY(QString currencyNote READ currencyNote NOTIFY changed)
  Q_PROPERTY(QString baseCurrency READ baseCurrency NOTIFY changed)

 public:
  explicit AccountEditor(QObject* parent = nullptr);

  QString accountId() const { return accountId_; }
  void setAccountId(const QString& id);
  bool found() const { return found_; }
  QString name() const { return QString::fromStdString(account_.name); }
  QString currency() const { return QString::fromStdString(account_.currency); }
  QString icon() const { return QString::fromStdString(account_.icon); }
  double color() const { return static_cast<double>(account_.color); }
  bool hidden() const { return account_.hidden; }
  QString typeTitle() const;
  bool hadLedger() const { return hadLedger_; }
  QStringList twins() const;
  bool currencyLocked() const { return hadLedger_ && twins().size() < 2; }
  QString currencyNote() const;

  QString baseCurrency() const;

  Q_INVOKABLE QString settleName(const QString& name) const;
  Q_INVOKABLE QStringList iconsFor(const QString& current) const;
  // True when the changes were handed to the state (or there were none).
  Q_INVOKABLE bool save(const QString& name, const QString& currency, bool hidden, const QString& icon);
  // True when a confirmation should be asked; otherwise `refused` says why not.
  Q_INVOKABLE bool mayDelete();
  // True when the account was deleted.
  Q_INVOKABLE bool remove();

 signals:
  void changed();
  void refused(const QString& notice);

 private:
  bool refuse(const QString& notice);
  QString deleteRefusal() const;

  QString localeName_ = QStringLiteral("en");
  QString accountId_;
  Account account_;
  bool found_ = false;
  bool hadLedger_ = false;
};

}  // namespace voma
