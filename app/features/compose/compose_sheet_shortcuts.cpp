// The entry sheet's shortcuts: the book's list with its detail lines, filling the
// form from one (the amount stays, the first key replaces it), and saving the
// form as a new one under a name the user gives.
#include "domain/common/white_space.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/shortcut_line.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/owned_task.h"
#include "state/setup/book_setup.h"
#include "state/user_choices.h"

namespace voma {

// Builds the rows for the current book, with the detail, transfer, from and to values all coming
// from shortcutLine. Categories and accounts are fetched once, ahead of the loop, and searched
// again for every shortcut.
QVariantList ComposeSheet::shortcutRows() const {
  QVariantList rows;
  if (!state_) return rows;
  const AppState& s = *state_;
  const std::vector<Category> categories = s.categoriesOf(s.currentBookId);
  const std::vector<Account> accounts = s.accountsOf(s.currentBookId);
  // An id that is unset or no longer in the book gives an empty title, so a shortcut whose account
  // has gone still gets its row.
  const auto titleOf = [&](const std::optional<std::string>& id) {
    for (const Account& account : accounts) {
      if (id && account.id == *id) return QString::fromStdString(s.setup().accountTitle(account, false));
    }
    return QString();
  };
  const auto categoryName = [&](const std::optional<std::string>& id) {
    for (const Category& category : categories) {
      if (id && category.id == *id) return QString::fromStdString(category.name);
    }
    return QString();
  };
  for (const ComposeShortcut& shortcut : s.choices().shortcutsOf(s.currentBookId)) {
    const ShortcutLine line = shortcutLine(shortcut.type, categoryName(shortcut.categoryId), titleOf(shortcut.accountId),
                                           titleOf(shortcut.toAccountId), texts());
    rows.push_back(QVariantMap{{"id", QString::fromStdString(shortcut.id)},
                               {"name", QString::fromStdString(shortcut.name)},
                               {"detail", line.text},
                               {"transfer", line.transfer},
                               {"from", line.from},
                               {"to", line.to}});
  }
  return rows;
}

// Does nothing while an existing entry is edited. Applying a shortcut closes the list again.
void ComposeSheet::showShortcutList() {
  if (editing()) return;
  showShortcuts_ = true;
  emit changed();
}

// A shortcut always makes a plain entry; the amount, date, member and
// attachments stay, and the first key typed replaces the amount.
void ComposeSheet::applyShortcut(const QString& id) {
  if (!state_) return;
  const std::vector<ComposeShortcut> shortcuts = state_->choices().shortcutsOf(state_->currentBookId);
  const auto found = std::find_if(shortcuts.begin(), shortcuts.end(),
                                  [&](const ComposeShortcut& s) { return s.id == id.toStdString(); });
  // An id that is no longer in the list leaves the form as it was, with the list still open.
  if (found == shortcuts.end()) return;
  // The pair is brought up to date and the rate finished while the old accounts are still
  // selected. Taken after the assignments below, before would hold the new currencies and the
  // comparison would find no change.
  refreshPair();
  amounts_.finishRate();
  const LegPair before = amounts_.pair();
  showShortcuts_ = false;
  // Leaves any document or corporate form, so that the type set next is that of a plain entry.
  docKind_.reset();
  corp_ = false;
  type_ = found->type;
  // The category is kept only if it is still a leaf of the shortcut's type; otherwise the form is
  // left without one. type_ must be set first, because the check reads it.
  categoryId_ = found->categoryId && isLeafCategory(*found->categoryId, type_) ? found->categoryId : std::nullopt;
  accountId_ = found->accountId;
  toAccountId_ = found->toAccountId;
  // Derives the pair again from the new accounts, then compares its codes with the earlier ones:
  // going from a USD/EUR pair to USD/USD counts as a change, while other accounts with the same
  // two currencies do not.
  refreshPair();
  amounts_.dropHoldIfPairChanged(before.fromCode, before.toCode);
  note_ = QString::fromStdString(found->note);
  amounts_.focusAmount(AmountSide::from);
  emit changed();
  emit padRequested(true);
}

void ComposeSheet::removeShortcut(const QString& id) {
  if (!state_) return;
  // The task captures the state and not the sheet, so the removal does not depend on the sheet
  // staying open. The state is tested again inside the task before it is used.
  state_->trackWrite(Pending::start([state = state_, id = id.toStdString()]() -> QCoro::Task<> {
    if (state) co_await state->choices().removeComposeShortcut(id);
  }));
}

// A transfer has no category to be named after, so it gets a fixed word; other types take the
// category's title, or a general word when none is chosen.
QString ComposeSheet::proposedShortcutName() const {
  const AppLocalizations& t = texts();
  if (type_ == TxType::transfer) return t.pick("Transfer", "Перевод", "转账");
  const QString category = categoryTitle();
  return category.isEmpty() ? t.pick("Quick", "Быстрые", "快捷") : category;
}

// The name is captured by value, since the caller's string may be gone while the task is still
// running.
void ComposeSheet::saveShortcut(const QString& name) {
  startOwned(lifetime_.watch(), [this, name]() -> QCoro::Task<> { co_await storeShortcut(name); });
}

// Stores the form's type, category, accounts and trimmed note under the book the sheet was opened
// for. The amount is left out, which is why applying a shortcut has none to set.
QCoro::Task<> ComposeSheet::storeShortcut(QString name) {
  const LifeWatch alive = lifetime_.watch();
  if (!state_ || openBookId_.empty()) co_return;
  ComposeShortcut shortcut;
  shortcut.id = "sc-" + std::to_string(Clock::toMillis(Clock::now()));
  shortcut.bookId = openBookId_;
  shortcut.name = name.toStdString();
  shortcut.type = type_;
  shortcut.categoryId = categoryId_;
  shortcut.accountId = accountId_;
  shortcut.toAccountId = toAccountId_;
  shortcut.note = std::string(trimWhiteSpace(note_.toStdString()));
  co_await state_->choices().addComposeShortcut(std::move(shortcut));
  // The sheet may have closed during the write; the check ends the task there, before the notice
  // touches a sheet that is gone.
  alive.check();
  emit notice(texts().pick("Saved as a shortcut", "Сохранено", "已存为快捷"), QStringLiteral("success"), 2000);
}

}  // namespace voma
