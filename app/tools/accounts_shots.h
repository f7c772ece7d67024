#pragma once
// The accounts screens for the shots program, over the sample book with a hidden
// account and accounts of merchants added: the accounts page (plain, in manage
// mode, with the net-worth breakdown open), the type list, the new-account form
// of a merchant's account, the editor of an account in use, its icon sheet and the merchant picker.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class AccountsStep { page, managing, breakdown, typeList, newForm, editor, iconSheet, merchantPicker };

std::function<void(QQuickView&)> accountsScreen(std::function<AppState*()> sampleState, AccountsStep step);

}  // namespace voma::shots
