/*
 * Keeps the ticked group ids and compares them with the groups of the open book. The picks may
 * name groups that are gone: rows lists existing groups only, so such an id stays unseen in ids
 * until keepExisting prunes it.
 */
#include "features/invite/role_picks.h"

#include <QVariantMap>
#include <algorithm>

#include "features/docs/doc_labels.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

std::vector<std::string> bookGroupIds(const AppState& state) {
  std::vector<std::string> ids;
  for (const PermissionGroup& group : state.members().groupsOf(state.currentBookId)) ids.push_back(group.id);
  return ids;
}

bool holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// Keeps the first of equal ids: b, a, b becomes b, a.
void RolePicks::set(std::vector<std::string> ids) {
  ids_.clear();
  for (std::string& id : ids) {
    if (!holds(ids_, id)) ids_.push_back(std::move(id));
  }
}

// An id ticked again goes to the end: toggling a twice in a, b gives b, a.
void RolePicks::toggle(const std::string& id) {
  if (holds(ids_, id)) {
    std::erase(ids_, id);
  } else {
    ids_.push_back(id);
  }
}

void RolePicks::keepExisting(const AppState& state) {
  const std::vector<std::string> existing = bookGroupIds(state);
  std::erase_if(ids_, [&](const std::string& id) { return !holds(existing, id); });
}

// False for empty picks, and also when every ticked group has been deleted from the book.
bool RolePicks::anyExisting(const AppState& state) const {
  const std::vector<std::string> existing = bookGroupIds(state);
  return std::any_of(ids_.begin(), ids_.end(), [&](const std::string& id) { return holds(existing, id); });
}

QVariantList RolePicks::rows(const AppState& state, const AppLocalizations& texts) const {
  QVariantList rows;
  for (const PermissionGroup& group : state.members().groupsOf(state.currentBookId)) {
    rows.append(QVariantMap{{"id", QString::fromStdString(group.id)},
                            {"title", permGroupTitle(texts, group)},
                            {"note", permGroupNote(texts, group)},
                            {"picked", holds(ids_, group.id)}});
  }
  return rows;
}

}  // namespace voma
