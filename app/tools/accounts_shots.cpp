/*
 * Builds a closure that fills the sample book, attaches its state to the scope, shows the app
 * frame and pushes one accounts page through the shell's navigator. The book is filled before the
 * state is attached, so the pages open over finished data. The pages are found by object name
 * afterwards, so every push is followed by a wait before a step touches its page.
 */
#include "tools/accounts_shots.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQuickItem>

#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/setup/book_setup.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Accounts of two merchants, a dollar account and a hidden one, once.
void addSampleAccounts(AppState& state) {
  const std::string bookId = state.currentBookId;
  // "Old wallet" is the last account added below, so finding it means an earlier run got that far,
  // and a repeated run adds no second set.
  for (const Account& each : state.accountsOf(bookId))
    if (each.name == "Old wallet") return;
  // The accounts below need both merchants' ids, so if either is not created no account is added.
  const std::optional<Merchant> landlord = state.setup().addMerchant("Landlord", "home");
  const std::optional<Merchant> shop = state.setup().addMerchant("京东", "storefront");
  if (!landlord || !shop) return;
  state.setup().addAccount("CNY", std::nullopt, landlord->id, "Rent deposit", 300000, AccountType::receivable);
  state.setup().addAccount("USD", std::nullopt, landlord->id, "Key money", 5000, AccountType::receivable);
  state.setup().addAccount("CNY", std::nullopt, shop->id, "Baitiao", 45000, AccountType::liability);
  state.setup().addAccount("USD", "btc", std::nullopt, "Travel dollars", 120000, AccountType::cash);
  state.setup().addAccount("CNY", std::nullopt, std::nullopt, "Old wallet", 2000, AccountType::cash);
  // Hides the first account of the list. Its other values are handed back as they were, so only
  // the flag changes. The copy keeps them readable while the update runs.
  const Account hidden = state.accountsOf(bookId).front();
  state.setup().updateAccount(hidden.currency, true, hidden.icon, hidden.id, hidden.name);
}

// An account of the book that has entries, for the editor.
std::string accountInUse(const AppState& state) {
  // Takes the first entry in stored order, not the newest. A book without entries falls back to
  // its first account, so it must have one.
  for (const Tx& tx : state.transactions)
    if (tx.bookId == state.currentBookId) return tx.accountId;
  return state.accountsOf(state.currentBookId).front().id;
}

}  // namespace

std::function<void(QQuickView&)> accountsScreen(std::function<AppState*()> sampleState, AccountsStep step) {
  return [sampleState, step](QQuickView& view) {
    AppState* state = sampleState();
    addSampleAccounts(*state);
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    QObject* shell = named(view, "shell");
    // Both placeholders are filled in one call, so a percent sign inside the properties is not
    // taken for a placeholder. The properties are the text of a JavaScript object.
    const auto open = [&](const QString& file, const QString& properties) {
      evaluateIn(shell, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                                       "'qrc:/Voma/features/accounts/%1'), %2)")
                            .arg(file, properties));
      settleShot(500);
    };
    switch (step) {
      case AccountsStep::page:
      case AccountsStep::managing:
      case AccountsStep::breakdown:
        open(QStringLiteral("AccountsPage.qml"), QStringLiteral("{ canGoBack: true }"));
        if (step == AccountsStep::managing) evaluateIn(named(view, "accountsPage"), QStringLiteral("managing = true"));
        if (step == AccountsStep::breakdown) evaluateIn(named(view, "accountsNetWorth"), QStringLiteral("expanded = true"));
        break;
      case AccountsStep::typeList:
        open(QStringLiteral("AccountTypePage.qml"), QStringLiteral("{ canGoBack: true }"));
        break;
      case AccountsStep::newForm:
        open(QStringLiteral("AccountEditPage.qml"), QStringLiteral("{ canGoBack: true, type: 'liability' }"));
        // Needs the form to exist already, which the wait inside open gives it. The last merchant
        // in the list is the one selected.
        evaluateIn(named(view, "accountEditPage"),
                   QStringLiteral("selectMerchant('%1')")
                       .arg(QString::fromStdString(state->merchantsOf(state->currentBookId).back().id)));
        break;
      case AccountsStep::editor:
      case AccountsStep::iconSheet:
        open(QStringLiteral("AccountEditorPage.qml"),
             QStringLiteral("{ canGoBack: true, accountId: '%1' }").arg(QString::fromStdString(accountInUse(*state))));
        if (step == AccountsStep::iconSheet) {
          evaluateIn(named(view, "accountEditorPage"), QStringLiteral("pickIcon()"));
          settleShot(400);
        }
        break;
      case AccountsStep::merchantPicker:
        open(QStringLiteral("MerchantPickPage.qml"),
             QStringLiteral("{ canGoBack: true, selectedId: '%1' }")
                 .arg(QString::fromStdString(state->merchantsOf(state->currentBookId).front().id)));
        break;
    }
  };
}

}  // namespace voma::shots
