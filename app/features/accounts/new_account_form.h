#pragma once
// The new-account form of the open book: the type list with hints, the form's
// look for one type, the merchant it names, and Save with its checks in order
// (merchant chosen, name given, an opening balance that reads, the right to manage
// the book, no duplicate name).
// A refused Save says why in `refused` and stores nothing. Given draft options
// (the create-book wizard's), the form edits a draft instead: it checks the name
// against the other drafts and answers the draft, storing nothing.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "domain/records/account_draft.h"

namespace voma {

class NewAccountForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ NOTIFY changed)
  Q_PROPERTY(QString type MEMBER type_ NOTIFY changed)
  // {type, title, hint, icon, color} for each type in the types' order.
  Q_PROPERTY(QVariantList typeRows READ typeRows NOTIFY changed)
  Q_PROPERTY(QString typeTitle READ typeTitle NOTIFY changed)
  Q_PROPERTY(QString typeIcon READ typeIcon NOTIFY changed)
  Q_PROPERTY(double typeColor READ typeColor NOTIFY changed)
  Q_PROPERTY(bool usesMerchant READ usesMerchant NOTIFY changed)
  // {baseCurrency, drafts, editing} (account_draft_map.h); empty for the open book.
  Q_PROPERTY(QVariantMap draftOptions READ draftOptions WRITE setDraftOptions NOTIFY changed)
  Q_PROPERTY(bool drafting READ drafting NOTIFY changed)

 public:
  explicit NewAccountForm(QObject* parent = nullptr);

  QVariantList typeRows() const;
  QString typeTitle() const;
  QString typeIcon() const;
  double typeColor() const;
  bool usesMerchant() const;
  QVariantMap draftOptions() const { return draftOptions_; }
  void setDraftOptions(const QVariantMap& options);
  bool drafting() const { return !draftOptions_.isEmpty(); }

  // The base currency a new account starts in: the open book's, or the wizard's.
  Q_INVOKABLE QString bookCurrency() const;
  // The name trimmed and cut to the length an account name may have.
  Q_INVOKABLE static QString settleName(const QString& name);
  // {id, name, icon} of the open book's merchant; empty when it is not known.
  Q_INVOKABLE QVariantMap merchant(const QString& id) const;
  Q_INVOKABLE static QStringList iconsFor(const QString& current);
  // Why the opening balance field refuses its text in that currency; empty when
  // it reads (an empty field reads as 0).
  Q_INVOKABLE QString openingFault(const QString& opening, const QString& currency) const;
  // True when the account was added.
  Q_INVOKABLE bool save(const QString& name, const QString& opening, const QString& currency,
                        const QString& merchantId, const QString& icon);

  // Draft mode. The edited draft as the form starts from it: {name, opening,
  // currency, icon, merchantName}; empty for a new draft.
  Q_INVOKABLE QVariantMap editingDraft() const;
  // The draft (account_draft_map.h), or an empty map when refused. A merchant is
  // named: the same name as another draft's merchant is that merchant.
  Q_INVOKABLE QVariantMap saveDraft(const QString& name, const QString& opening, const QString& currency,
                                    const QString& merchantName, const QString& icon);

 signals:
  void changed();
  // why: "merchant", "name", "opening", "permission" or "duplicate".
  void refused(const QString& notice, const QString& why);

 private:
  bool refuse(const QString& notice, const QString& why);

  std::vector<AccountDraft> drafts() const;
  std::optional<std::size_t> editingIndex() const;

  QString localeName_ = QStringLiteral("en");
  QVariantMap draftOptions_;
  QString type_ = QStringLiteral("cash");
};

}  // namespace voma
