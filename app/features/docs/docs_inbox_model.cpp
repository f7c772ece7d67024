/*
 * Builds the inbox page's two tabs, its title and the right to apply from the state. Each
 * notification, and each change of language, leads to rebuild(), which sorts the documents into
 * groups, resets both row models and then sends one changed() for all the properties.
 */
#include "features/docs/docs_inbox_model.h"

#include "features/docs/doc_inbox_lists.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/setup/book_setup.h"

namespace voma {

DocsInboxModel::DocsInboxModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

// Defined here because the header only declares StateFollower, and unique_ptr needs the full type
// to delete it.
DocsInboxModel::~DocsInboxModel() = default;

void DocsInboxModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

QStringList DocsInboxModel::idsOfTab(int tab) const { return tab == 0 ? inbox_.docIds() : closed_.docIds(); }

void DocsInboxModel::rebuild() {
  const AppState* state = VomaScope::state();
  // Without a state both tabs are filled from empty lists, so no old rows remain.
  fill(state ? docInboxGroups(*state) : DocInboxLists{});
  canApply_ = state && state->setup().canApplyDocs();
  emit changed();
}

void DocsInboxModel::fill(const DocInboxLists& lists) {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const int waiting = lists.waitingCount();
  inboxTitle_ = waiting == 0 ? t.pick("Inbox", "Входящие", "待办")
                             : t.pick("Inbox (%1)", "Входящие (%1)", "待办 (%1)").arg(waiting);
  const QString waitingTitle = t.pick("Waiting for me", "Ждёт меня", "待我处理");
  const QString progressTitle = t.pick("In progress", "В работе", "进行中");
  std::vector<DocRowsModel::Block> open;
  open.push_back({waitingTitle, lists.actionable, lists.hints});
  open.push_back({progressTitle, lists.inProgress, {}});
  inbox_.reset(std::move(open), localeName_);
  std::vector<DocRowsModel::Block> closed;
  // The closed tab is a single block without a section title.
  closed.push_back({QString(), lists.closed, {}});
  closed_.reset(std::move(closed), localeName_);
}

}  // namespace voma
