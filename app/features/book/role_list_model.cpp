/*
 * Turns the open book's roles into the row maps that the role list shows. One private rebuild does
 * all the work: it runs at construction, whenever the state follower fires its callback, and when
 * the locale name really changes. Each run starts from an empty list and looks the texts up anew.
 */
#include "features/book/role_list_model.h"

#include <QVariantMap>
#include <algorithm>

#include "features/docs/doc_labels.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {

RoleListModel::RoleListModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

RoleListModel::~RoleListModel() = default;

void RoleListModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

// Without a state the list stays empty, and `changed` still goes out so that bound views drop the
// old rows.
void RoleListModel::rebuild() {
  rows_.clear();
  if (const AppState* state = VomaScope::state()) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    const std::vector<Person> people = state->members().membersOf(state->currentBookId);
    for (const PermissionGroup& group : state->members().groupsOf(state->currentBookId)) {
      // A member with several roles counts once under each of them, and a role nobody holds shows
      // 0.
      const auto holders = std::count_if(people.begin(), people.end(), [&](const Person& p) {
        return std::find(p.permGroupIds.begin(), p.permGroupIds.end(), group.id) != p.permGroupIds.end();
      });
      rows_.append(QVariantMap{{"id", QString::fromStdString(group.id)},
                               {"title", permGroupTitle(t, group)},
                               {"count", t.pick(" · %1 members", " · участников: %1", " · %1 人").arg(holders)},
                               {"note", permGroupNote(t, group)}});
    }
  }
  emit changed();
}

}  // namespace voma
