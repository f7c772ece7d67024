/*
 * Edits one role through a working copy that is separate from the stored one. Reads go through
 * shown(), which prefers the working copy, then the stored role, then a fresh one; each edit
 * copies shown(), changes the copy and hands it to set(). Nothing reaches the book until save or
 * copy is called, and both take the name and note from the page's fields while the remaining
 * values come from the working copy. Failures are reported through the refused signal together
 * with a false result.
 */
#include "features/book/role_editor.h"

#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/names/book_name.h"
#include "features/book/role_texts.h"
#include "features/book/setup_refusal.h"
#include "features/docs/doc_labels.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

using FlagField = bool PermissionGroup::*;
struct BookFlag {
  const char* key;
  FlagField field;
};
// Reading and writing the flags both walk this table, so a flag added here is handled in both
// directions. The keys are the ones the page uses in its map.
constexpr BookFlag kBookFlags[] = {
    {"addExpense", &PermissionGroup::addExpense},     {"approveExpense", &PermissionGroup::approveExpense},
    {"addIncome", &PermissionGroup::addIncome},       {"approveIncome", &PermissionGroup::approveIncome},
    {"addTransfer", &PermissionGroup::addTransfer},   {"approveTransfer", &PermissionGroup::approveTransfer},
    {"addReimburse", &PermissionGroup::addReimburse}, {"addAdvance", &PermissionGroup::addAdvance},
    {"addCollect", &PermissionGroup::addCollect},     {"addPayment", &PermissionGroup::addPayment},
};

// Accepts any number: -3 gives none, 1 gives own and 7 gives all.
TxScope scopeOf(int value) {
  return value <= 0 ? TxScope::none : value == 1 ? TxScope::own : TxScope::all;
}

// Trimmed before clamping, so leading spaces do not use up the room a name has.
std::string settledName(const QString& text) {
  return clampAccountName(trimWhiteSpace(text.toStdString()));
}

using RoleLabel = QString (*)(const AppLocalizations&, const PermissionGroup&);

// Whether a field holds the stored role's name or note as the page showed it in
// any language: a preset role's are shown translated while unchanged, and that
// text is not the user's to store.
bool isShownForm(const QString& text, const PermissionGroup& stored, RoleLabel label) {
  // Every supported language is tried, not just the active one, so text filled in before a
  // language switch is still recognised.
  return std::any_of(kSupportedLanguages.begin(), kSupportedLanguages.end(), [&](const QString& language) {
    return text == label(lookupAppLocalizations(language), stored);
  });
}

}  // namespace

// A state change only makes the page read again; the working copy is kept, so unsaved edits
// survive and go on hiding the stored values.
RoleEditor::RoleEditor(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { emit changed(); })) {}

RoleEditor::~RoleEditor() = default;

void RoleEditor::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

void RoleEditor::setGroupId(const QString& id) {
  if (id == groupId_) return;
  groupId_ = id;
  // Edits made to one role must not be carried over to the next. Setting the same id again returns
  // earlier and keeps them.
  working_.reset();
  emit changed();
}

// Empty without a state, without a group id, or when no role has that id; callers treat the three
// alike.
std::optional<PermissionGroup> RoleEditor::source() const {
  const AppState* state = VomaScope::state();
  if (!state || groupId_.isEmpty()) return std::nullopt;
  return state->members().groupById(groupId_.toStdString());
}

// The order matters: a working copy has to win, or an edit would vanish at the next read. A fresh
// role takes the current book's id, and the first edit fixes that id in the working copy.
PermissionGroup RoleEditor::shown() const {
  if (working_) return *working_;
  if (const auto stored = source()) return *stored;
  PermissionGroup fresh;
  if (const AppState* state = VomaScope::state()) fresh.bookId = state->currentBookId;
  return fresh;
}

void RoleEditor::set(const PermissionGroup& group) {
  working_ = group;
  emit changed();
}

QString RoleEditor::title() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (creating()) return t.pick("New role", "Новая роль", "新角色");
  return permGroupTitle(t, shown());
}

// Reads the stored role rather than the working copy, so typing does not change this text. It is
// the same form that isShownForm later compares with.
QString RoleEditor::shownName() const {
  const auto stored = source();
  return stored ? permGroupTitle(lookupAppLocalizations(localeName_), *stored) : QString();
}

QString RoleEditor::shownNote() const {
  const auto stored = source();
  return stored ? permGroupNote(lookupAppLocalizations(localeName_), *stored) : QString();
}

void RoleEditor::setManageLedger(bool on) {
  // The first edit starts from the stored role and later ones from the working copy, so changes to
  // different fields add up.
  PermissionGroup next = shown();
  next.manageLedger = on;
  set(next);
}

void RoleEditor::setViewBalance(bool on) {
  PermissionGroup next = shown();
  next.viewBalance = on;
  set(next);
}

QStringList RoleEditor::accountIds() const {
  QStringList ids;
  for (const std::string& id : shown().accountIds) ids.append(QString::fromStdString(id));
  return ids;
}

QString RoleEditor::accountScope() const {
  return accountScopeLabel(lookupAppLocalizations(localeName_), shown());
}

QString RoleEditor::bookSummary() const {
  return bookPermLabels(lookupAppLocalizations(localeName_), shown()).join(QStringLiteral("、"));
}

QVariantMap RoleEditor::bookFlags() const {
  const PermissionGroup group = shown();
  QVariantMap flags;
  for (const BookFlag& flag : kBookFlags) flags.insert(flag.key, group.*flag.field);
  return flags;
}

// Blank text is ignored, so while the field is being cleared the working copy keeps its last
// non-empty name. The length is not limited here; settleName and toStore do that.
void RoleEditor::typeName(const QString& text) {
  const std::string name(trimWhiteSpace(text.toStdString()));
  if (name.empty()) return;
  PermissionGroup next = shown();
  next.name = name;
  set(next);
}

// Unlike a name, a note is taken exactly as typed, and may be empty.
void RoleEditor::typeNote(const QString& text) {
  PermissionGroup next = shown();
  next.note = text.toStdString();
  set(next);
}

// Returns the text the field should hold afterwards. Blank input returns an empty string but
// leaves the working copy's name as it was.
QString RoleEditor::settleName(const QString& text) {
  // A preset role's translated name may be wider than a typed one may be; left
  // alone it is neither cut nor taken for a new name.
  if (const auto stored = source(); stored && isShownForm(text, *stored, permGroupTitle)) return text;
  const std::string name = settledName(text);
  // An unchanged name is not set again, which avoids a needless working copy and signal.
  if (!name.empty() && name != shown().name) {
    PermissionGroup next = shown();
    next.name = name;
    set(next);
  }
  return QString::fromStdString(name);
}

void RoleEditor::setScope(int kind, int scope) {
  PermissionGroup next = shown();
  // A reference into next, so the assignment below changes the copy handed to set(). Any kind
  // other than Edit or Delete means viewing.
  TxScope& field = kind == Edit ? next.editTxs : kind == Delete ? next.deleteTxs : next.viewTxs;
  field = scopeOf(scope);
  set(next);
}

// Maps kind and scope by the same rules as setScope, so the text describes the value that would be
// set.
QString RoleEditor::scopeText(int kind, int scope) const {
  const RoleScopeKind shownKind = kind == Edit ? RoleScopeKind::edit : kind == Delete ? RoleScopeKind::remove : RoleScopeKind::view;
  return scopeOptionText(lookupAppLocalizations(localeName_), shownKind, scopeOf(scope));
}

void RoleEditor::setAccountScope(bool all, const QStringList& ids) {
  PermissionGroup next = shown();
  next.allAccounts = all;
  // The list is emptied in both cases: with all accounts chosen, the ids passed in are ignored and
  // none are kept.
  next.accountIds.clear();
  if (!all) {
    for (const QString& id : ids) next.accountIds.push_back(id.toStdString());
  }
  set(next);
}

void RoleEditor::setBookFlags(const QVariantMap& flags) {
  PermissionGroup next = shown();
  for (const BookFlag& flag : kBookFlags) {
    // A missing key leaves its flag alone and unknown keys have no effect: {"addIncome": false}
    // changes that one flag.
    if (flags.contains(flag.key)) next.*flag.field = flags.value(flag.key).toBool();
  }
  set(next);
}

// Returns false so that callers can write "stored || refuse(…)", which sends the signal only on
// failure.
bool RoleEditor::refuse(const QString& notice) {
  emit refused(notice);
  return false;
}

// Joins the field texts with the other values of shown(), without touching the working copy. A
// name that is blank after trimming is refused here, so callers just return false and give no
// second notice.
std::optional<PermissionGroup> RoleEditor::toStore(const QString& name, const QString& note) {
  const std::string settled = settledName(name);
  if (settled.empty()) {
    refuse(lookupAppLocalizations(localeName_).pick("Enter a role name", "Введите название роли", "请输入角色名称"));
    return std::nullopt;
  }
  PermissionGroup group = shown();
  group.name = settled;
  group.note = note.toStdString();
  return group;
}

bool RoleEditor::save(const QString& name, const QString& note) {
  AppState* state = VomaScope::state();
  auto group = toStore(name, note);
  if (!group) return false;
  if (const auto stored = source()) {
    // The raw field text is compared, since toStore may already have shortened the name. An
    // untouched translation is replaced by the stored text, so saving a preset role in one
    // language does not fix its name in that language.
    if (isShownForm(name, *stored, permGroupTitle)) group->name = stored->name;
    if (isShownForm(note, *stored, permGroupNote)) group->note = stored->note;
  }
  const QString refusal = setupRefusedNotice(lookupAppLocalizations(localeName_));
  // Checked only after toStore, so a blank name gets its own notice even without a state.
  if (!state) return refuse(refusal);
  const bool stored = creating() ? state->members().addPermGroup(*group, group->name).has_value()
                                 : state->members().updatePermGroup(*group);
  return stored || refuse(refusal);
}

// Adds a new role whether or not one is open. The name and note go in as the fields show them,
// without the return to stored text that save makes, and copyRoleName derives the new name from
// the settled one.
bool RoleEditor::copy(const QString& name, const QString& note) {
  AppState* state = VomaScope::state();
  const auto group = toStore(name, note);
  if (!group) return false;
  const bool stored = state && state->members().addPermGroup(*group, copyRoleName(group->name)).has_value();
  return stored || refuse(setupRefusedNotice(lookupAppLocalizations(localeName_)));
}

// A missing state and a failed deletion give the same notice. The group id and working copy are
// left as they are, also after success.
bool RoleEditor::remove() {
  AppState* state = VomaScope::state();
  const bool removed = state && state->members().deletePermGroup(groupId_.toStdString());
  return removed || refuse(setupRefusedNotice(lookupAppLocalizations(localeName_)));
}

}  // namespace voma
