/*
 * Presents one approval route to the page and stores it on request. `setKind` must come first: it
 * notes the open book and loads that book's route into a draft, on which the rows, choices and
 * edits depend. Edits touch only the draft and announce `changed`, so the page reads the rows
 * again. `save` sends the steps to the state asynchronously and ends in either `finished` or
 * `refused`.
 */
#include "features/book/step_editor.h"

#include <QPointer>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include "features/book/route_summary.h"
#include "features/book/setup_refusal.h"
#include "features/docs/doc_labels.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

QStringList idsOf(const std::vector<std::string>& ids) {
  QStringList list;
  for (const std::string& id : ids) list.append(QString::fromStdString(id));
  return list;
}

}  // namespace

StepEditor::StepEditor(QObject* parent) : QObject(parent) {}

StepEditor::~StepEditor() = default;

void StepEditor::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

// An unknown kind, or no state, leaves the previous draft in place. A valid call replaces the
// draft and so discards its edits. The book id is kept because the open book may change before
// `save`.
void StepEditor::setKind(const QString& kind) {
  const AppState* state = VomaScope::state();
  const std::optional<RouteKind> route = routeKindOf(kind);
  if (!state || !route) return;
  kind_ = kind;
  bookId_ = state->currentBookId;
  draft_ = std::make_unique<StepDraft>(route->kind, routeSteps(*state, bookId_, *route));
  emit changed();
}

QString StepEditor::title() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const QString name = routeKindTitle(t, kind_);
  return t.pick("Edit " + name + " flow", "Настроить: " + name, "设置" + name + "流程");
}

// The first line is the same for every route; the second gives the rule on which steps must stay.
QString StepEditor::hint() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const QString first = t.pick(
      "Leave empty and the book owner handles it. If several people are listed, whoever acts first finishes the step.",
      "Если никого не выбрать, обрабатывает хозяин книги. Если человек несколько, шаг закрывает тот, кто сделает "
      "первым.",
      "不选则由账本主人处理。同一环节有多人时，谁先处理谁完结。");
  const QString second =
      addsAtOnce() ? t.pick("Keep at least one approval step for entries requiring approval.",
                            "Для записей с согласованием нужен хотя бы один этап.", "需审批的记账至少保留一个审批环节")
                   : t.pick("The cashier step is required to post the transaction and cannot be removed.",
                            "Для проведения операции необходим этап кассира; удалить его нельзя.",
                            "出纳是入账的必要环节，不能删除");
  return first + QLatin1Char('\n') + second;
}

QVariantList StepEditor::rows() const {
  const AppState* state = VomaScope::state();
  if (!draft_ || !state) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  // Movable steps come first in the draft, so their count is enough to tell the fixed ones apart.
  const int movableCount = static_cast<int>(draft_->movable().size());
  QVariantList rows;
  int number = 0;
  for (const DocStep& step : draft_->steps()) {
    // An added step without members needs its own text, since `stepPeople` would name the book
    // owner for an empty list.
    const bool unset = draft_->isUnset(step);
    // Braced entries are evaluated in written order, so "number" must stay ahead of "fixed" and
    // "index", which read the counter after its increment. With 2 movable steps, the third row
    // gets number 3, fixed true (3 > 2) and index 2.
    rows.append(QVariantMap{
        {"id", QString::fromStdString(step.id)},
        {"number", ++number},
        {"label", docStepLabel(t, step.type)},
        {"people", unset ? t.pick("Members not set", "Участники не заданы", "未设置成员")
                         : stepPeople(*state, bookId_, t, step.memberIds)},
        {"memberIds", idsOf(step.memberIds)},
        {"unset", unset},
        {"fixed", number > movableCount},
        {"index", number - 1},
        {"canRemove", draft_->canRemove(step.id)},
    });
  }
  return rows;
}

QVariantList StepEditor::members() const {
  const AppState* state = VomaScope::state();
  if (!state) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  QVariantList list;
  for (const Person& member : state->members().membersOf(bookId_)) {
    // Passing a single id to `stepPeople` gives the same wording as in the rows, including the
    // owner's tag.
    list.append(QVariantMap{{"id", QString::fromStdString(member.id)},
                            {"label", stepPeople(*state, bookId_, t, {member.id})}});
  }
  return list;
}

QVariantList StepEditor::choices() const {
  if (!draft_) return {};
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  QVariantList list;
  for (const DocStepType type : draft_->addable()) {
    // The type travels to the page as its enum number, the form that `add` takes back.
    list.append(QVariantMap{{"type", static_cast<int>(type)}, {"label", docStepLabel(t, type)}});
  }
  return list;
}

void StepEditor::add(int type) {
  // The number comes from the page, so its range is checked before the cast to the enum. `changed`
  // goes out only if the draft accepted the step.
  if (draft_ && type >= 0 && type < static_cast<int>(kDocStepTypeNames.size()) &&
      draft_->add(static_cast<DocStepType>(type))) {
    emit changed();
  }
}

void StepEditor::remove(const QString& id) {
  // The draft's `remove` reports nothing, so `canRemove` is asked first and a refused removal
  // sends no signal.
  if (!draft_ || !draft_->canRemove(id.toStdString())) return;
  draft_->remove(id.toStdString());
  emit changed();
}

void StepEditor::move(int from, int to) {
  if (!draft_) return;
  draft_->move(from, to);
  emit changed();
}

// The given ids replace the step's whole member list; they are not added to it.
void StepEditor::setMembers(const QString& id, const QStringList& memberIds) {
  if (!draft_) return;
  std::vector<std::string> ids;
  for (const QString& each : memberIds) ids.push_back(each.toStdString());
  draft_->setMembers(id.toStdString(), ids);
  emit changed();
}

// A call while another save is running is ignored, as is one before a route was loaded. Success
// emits `finished(true)`; a refusal keeps the draft, so the user can try again.
void StepEditor::save() {
  QPointer<AppState> state(VomaScope::state());
  const std::optional<RouteKind> route = routeKindOf(kind_);
  if (!draft_ || !route || saving_) return;
  if (!state || state->currentBookId != bookId_) {
    emit finished(false);  // another book is open now: this one keeps its route
    return;
  }
  // Set before the task starts, because the task itself clears it: set afterwards, it could stay
  // true if the task ended at once.
  saving_ = true;
  // The editor may be destroyed while the task waits, so the task holds a guarded pointer. Steps
  // and book id are copied, so later edits do not alter what is being stored.
  QPointer<StepEditor> self(this);
  const std::vector<DocStep> steps = draft_->steps();
  const std::string bookId = bookId_;
  Pending::start([state, self, route, steps, bookId]() -> QCoro::Task<> {
    bool kept = false;
    try {
      // The corporate route is stored through its own setter; the others are told apart by their
      // kind.
      kept = route->corporate ? co_await state->setup().setCorpPayment(bookId, std::nullopt, steps)
                              : co_await state->setup().setPipelineSteps(bookId, route->kind, steps);
    } catch (const std::exception&) {
      // An exception counts as a refusal, so the page gets an answer and the saving flag is
      // released.
      kept = false;
    }
    // This test has to precede any use of the editor's members after the wait.
    if (!self) co_return;
    self->saving_ = false;
    if (kept) {
      emit self->finished(true);
      co_return;
    }
    emit self->refused(setupRefusedNotice(lookupAppLocalizations(self->localeName_)));
  });
}

}  // namespace voma
