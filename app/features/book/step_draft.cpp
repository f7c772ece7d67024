/*
 * Edits an approval route in memory while keeping its steps in three zones: movable, dunning,
 * cashier. Changes to the step list take the zones apart with `movable`, `dunning` and `cashier`,
 * alter one of them and hand all three to `write`, which joins them again. Setting members leaves
 * the order alone and edits the step in place. The ids of steps added here are remembered in a
 * set, which is how an unset step is told from one that has no members on purpose.
 */
#include "features/book/step_draft.h"

#include <algorithm>

namespace voma {

// The route handed in is regrouped at once: cashier, approve becomes approve, cashier. Only the
// first cashier step is kept, and a dunning step only for collect. The three lists are copied out
// of steps_ before `write` replaces it.
StepDraft::StepDraft(BookDocKind kind, std::vector<DocStep> steps) : kind_(kind), steps_(std::move(steps)) {
  write(movable(), dunning(), cashier());
}

std::vector<DocStep> StepDraft::movable() const {
  std::vector<DocStep> list;
  for (const DocStep& step : steps_) {
    if (step.type != DocStepType::dunning && step.type != DocStepType::cashier) list.push_back(step);
  }
  return list;
}

// For kinds other than collect this answers nothing even if such a step is present, so the next
// `write` leaves it out.
std::optional<DocStep> StepDraft::dunning() const {
  if (kind_ != BookDocKind::collect) return std::nullopt;
  for (const DocStep& step : steps_) {
    if (step.type == DocStepType::dunning) return step;
  }
  return std::nullopt;
}

std::optional<DocStep> StepDraft::cashier() const {
  for (const DocStep& step : steps_) {
    if (step.type == DocStepType::cashier) return step;
  }
  return std::nullopt;
}

bool StepDraft::entryKind() const {
  return kind_ == BookDocKind::expense || kind_ == BookDocKind::income || kind_ == BookDocKind::transfer;
}

bool StepDraft::has(DocStepType type) const {
  return std::any_of(steps_.begin(), steps_.end(), [type](const DocStep& step) { return step.type == type; });
}

// A collect route that holds only approvals offers approve, prepare, dunning and cashier; approve
// stays on offer because it may repeat.
std::vector<DocStepType> StepDraft::addable() const {
  if (entryKind()) return {DocStepType::approve};
  std::vector<DocStepType> types{DocStepType::approve};
  if (!has(DocStepType::prepare)) types.push_back(DocStepType::prepare);
  if (kind_ == BookDocKind::collect && !dunning()) types.push_back(DocStepType::dunning);
  if (!has(DocStepType::cashier)) types.push_back(DocStepType::cashier);
  return types;
}

// The counter is shared by all types and never goes back, so an id is not handed out twice by one
// draft. The loop skips ids that came with the route: if the one ending in "-0" is taken, the next
// try ends in "-1".
std::string StepDraft::freshId(DocStepType type) {
  const auto taken = [this](const std::string& id) {
    return std::any_of(steps_.begin(), steps_.end(), [&](const DocStep& step) { return step.id == id; });
  };
  std::string id;
  do {
    id = std::string(docStepTypeName(type)) + "-" + std::to_string(counter_++);
  } while (taken(id));
  return id;
}

// The refusals come first, so a false result leaves the draft, its counter and the set of added
// ids untouched. Approvals may repeat; prepare, dunning and cashier may each occur once.
bool StepDraft::add(DocStepType type) {
  if (type == DocStepType::ownerApprove || (entryKind() && type != DocStepType::approve)) return false;
  if (type == DocStepType::prepare && has(type)) return false;
  if (type == DocStepType::cashier && has(type)) return false;
  if (type == DocStepType::dunning && (kind_ != BookDocKind::collect || has(type))) return false;
  const DocStep step{freshId(type), type, {}};
  added_.insert(step.id);
  std::vector<DocStep> steps = movable();
  // Dunning and cashier steps have fixed places, so they go to `write` in their own slots instead
  // of into the movable list.
  if (type == DocStepType::dunning) {
    write(steps, step, cashier());
    return true;
  }
  if (type == DocStepType::cashier) {
    write(steps, dunning(), step);
    return true;
  }
  // An approval goes before the preparation: the document is checked, then prepared.
  const auto prepare = std::find_if(steps.begin(), steps.end(),
                                    [](const DocStep& each) { return each.type == DocStepType::prepare; });
  if (type == DocStepType::approve && prepare != steps.end()) {
    steps.insert(prepare, step);
  } else {
    steps.push_back(step);
  }
  write(steps, dunning(), cashier());
  return true;
}

// An entry route must keep one step, so its last one stays. In other routes only the cashier step
// is held back.
bool StepDraft::canRemove(const std::string& id) const {
  const auto found = std::find_if(steps_.begin(), steps_.end(), [&](const DocStep& step) { return step.id == id; });
  if (found == steps_.end()) return false;
  if (entryKind()) return steps_.size() > 1;
  return found->type != DocStepType::cashier;
}

void StepDraft::remove(const std::string& id) {
  if (!canRemove(id)) return;
  added_.erase(id);
  const std::optional<DocStep> dun = dunning();
  // The dunning step is not in the movable list, so erasing there would miss it; it is removed by
  // passing an empty slot.
  if (dun && dun->id == id) {
    write(movable(), std::nullopt, cashier());
    return;
  }
  std::vector<DocStep> steps = movable();
  steps.erase(std::remove_if(steps.begin(), steps.end(), [&](const DocStep& step) { return step.id == id; }),
              steps.end());
  write(steps, dun, cashier());
}

// Indexes count movable steps only, so a move cannot reach the dunning or cashier step. With A, B,
// C, moving 0 to 2 leaves B, C and then gives B, C, A. Since `to` is below the old count, it is
// still a valid insert position after the erase. Bad or equal indexes change nothing.
void StepDraft::move(int from, int to) {
  std::vector<DocStep> steps = movable();
  const int count = static_cast<int>(steps.size());
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  const DocStep step = steps[static_cast<std::size_t>(from)];
  steps.erase(steps.begin() + from);
  steps.insert(steps.begin() + to, step);
  write(steps, dunning(), cashier());
}

void StepDraft::setMembers(const std::string& id, const std::vector<std::string>& memberIds) {
  for (DocStep& step : steps_) {
    if (step.id == id) step = step.copyWith(memberIds);
  }
}

// Computed from the current members, so clearing the choice on an added step makes it unset again.
// A step handed in with no members is not unset.
bool StepDraft::isUnset(const DocStep& step) const { return added_.count(step.id) > 0 && step.memberIds.empty(); }

bool StepDraft::hasUnset() const {
  return std::any_of(steps_.begin(), steps_.end(), [this](const DocStep& step) { return isUnset(step); });
}

// The lists arrive by value, so they stay valid while steps_ is replaced. An empty slot simply
// drops that step.
void StepDraft::write(std::vector<DocStep> movable, std::optional<DocStep> dunning, std::optional<DocStep> cashier) {
  if (dunning) movable.push_back(*dunning);
  if (cashier) movable.push_back(*cashier);
  steps_ = std::move(movable);
}

}  // namespace voma
