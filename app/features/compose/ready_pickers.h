#pragma once
// The account and category pickers every page other than the entry sheet opens:
// the same searchable panel as the entry sheet's, filled for the accounts a
// caller offers or for the current book's categories of some flow kinds.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/tx.h"
#include "features/compose/pick_panel_model.h"

namespace voma {

class AppState;
struct AppLocalizations;

// The accounts an account picker lists: the visible accounts of the offered ones'
// book, in the book's order, that were offered or were not yet in the book when
// the picker opened (`known`), so an account made through the picker's add
// button shows at once while those the caller left out stay out.
std::vector<Account> pickableAccounts(const AppState& state, const std::vector<std::string>& offered,
                                      const std::vector<std::string>& known);
PickPanelContent accountPickContent(const AppState& state, const AppLocalizations& texts,
                                    const std::vector<Account>& accounts, const std::string& currentId);
// Recent items and sections of each kind in turn (expense before income).
PickPanelContent categoryPickContent(const AppState& state, const AppLocalizations& texts,
                                     const std::vector<TxType>& kinds, const std::string& currentId);

class ReadyPickers : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // The ids of every account of the offered ones' book, as the picker opens.
  Q_INVOKABLE static QStringList bookAccountIds(const QStringList& offered);
  // A panel belongs to its sheet (`owner`) and replaces the one the sheet held.
  Q_INVOKABLE static voma::PickPanelModel* accountPanel(QObject* owner, const QString& localeName,
                                                        const QStringList& offered, const QStringList& known,
                                                        const QString& currentId);
  // kinds: "expense" and/or "income".
  Q_INVOKABLE static voma::PickPanelModel* categoryPanel(QObject* owner, const QString& localeName,
                                                         const QStringList& kinds, const QString& currentId);
};

}  // namespace voma
