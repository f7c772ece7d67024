// The wizard's category and account drafts as the pages show and edit them, and
// the saved clouds it offers.
#include <QVariantMap>

#include "domain/common/white_space.h"
#include "domain/money/currencies.h"
#include "domain/names/book_name.h"
#include "domain/pairing/cloud_address.h"
#include "domain/records/account_look.h"
#include "features/accounts/account_draft_map.h"
#include "features/accounts/account_type_texts.h"
#include "features/book/create_book_wizard.h"
#include "features/compose/pick_lists.h"
#include "l10n/app_localizations.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

// These colours are kept as 64-bit integers because values such as 0xff6b6560 are above 2147483647
// and would not fit a signed 32-bit int.
constexpr std::int64_t kNewParentColor = 0xff6b6560;
constexpr std::int64_t kIncomeChildColor = 0xff1f8a5b;
constexpr std::int64_t kExpenseChildColor = 0xffc45c4a;

std::string text(const QString& value) { return value.toStdString(); }
// The std::string is built before the temporary from text() goes away, so the result never depends
// on that temporary.
std::string trimmed(const QString& value) { return std::string(trimWhiteSpace(text(value))); }

// Shared by the tree the pages show and the draft handed to the category editor, so both use the
// same keys; putChild reads id, name, icon and color back under them.
QVariantMap categoryView(const Category& category) {
  return {{QStringLiteral("id"), QString::fromStdString(category.id)},
          {QStringLiteral("name"), QString::fromStdString(category.name)},
          {QStringLiteral("icon"), QString::fromStdString(category.icon)},
          {QStringLiteral("color"), QVariant::fromValue(static_cast<qint64>(category.color))}};
}

}  // namespace

// Builds the tree afresh on each read from the current scene's drafts, so nothing has to be kept
// in step; emitting changed() is what makes the pages read it again.
QVariantList CreateBookWizard::parentsView(TxType type) const {
  QVariantList parents;
  for (const Category& parent : drafts().parents(type)) {
    QVariantList children;
    for (const Category& child : drafts().children(parent.id)) children.append(categoryView(child));
    QVariantMap view = categoryView(parent);
    view.insert(QStringLiteral("children"), children);
    parents.append(view);
  }
  return parents;
}

QVariantList CreateBookWizard::expenseParents() const { return parentsView(TxType::expense); }
QVariantList CreateBookWizard::incomeParents() const { return parentsView(TxType::income); }

// Groups by walking the types on the outside and all drafts on the inside. The loop position is
// cast to AccountType, so kAccountTypeNames must stay in the order of that enum.
QVariantList CreateBookWizard::accountGroups() const {
  const AppLocalizations& t = texts();
  QVariantList groups;
  for (std::size_t each = 0; each < kAccountTypeNames.size(); ++each) {
    const auto type = static_cast<AccountType>(each);
    QVariantList rows;
    for (std::size_t i = 0; i < drafts().accounts.size(); ++i) {
      // The type, currency and opening amount shown come from a copy settled for the base
      // currency; the stored draft is left as it was. The type is compared only after settling.
      const AccountDraft draft = drafts().accounts[i].settledFor(text(baseCurrency_));
      if (draft.type != type) continue;
      const QString currency = QString::fromStdString(draft.currency);
      // The index is the place in the whole draft list, not in the group, because putAccount and
      // removeAccount take it. If drafts 0 and 2 share a type and draft 1 has another, the first
      // group's rows carry 0 and 2.
      rows.append(QVariantMap{{QStringLiteral("index"), static_cast<int>(i)},
                              {QStringLiteral("name"), QString::fromStdString(draft.name)},
                              {QStringLiteral("icon"), QString::fromStdString(draft.icon)},
                              {QStringLiteral("type"), QString::fromLatin1(kAccountTypeNames[each])},
                              {QStringLiteral("color"), static_cast<double>(accountTypeLook(type).color)},
                              {QStringLiteral("currency"), currency},
                              {QStringLiteral("opening"), formatPlainMoney(draft.openingCents, language_, currencyDecimals(draft.currency))}});
    }
    if (rows.isEmpty()) continue;
    groups.append(QVariantMap{{QStringLiteral("type"), QString::fromLatin1(kAccountTypeNames[each])},
                              {QStringLiteral("title"), accountTypeTitle(t, type)},
                              {QStringLiteral("rows"), rows}});
  }
  return groups;
}

QVariantList CreateBookWizard::clouds() const {
  QVariantList offered;
  for (const SavedCloud& cloud : world_.clouds()) {
    // A token made only of white space counts as missing, and such a cloud is not offered.
    if (trimWhiteSpace(cloud.token).empty()) continue;
    const std::string name(trimWhiteSpace(cloud.name));
    // The host is shown on its own and also stands in as the title when the cloud's name is blank.
    const std::string host = cloudHostLabel(cloud.url);
    offered.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(cloud.id)},
                               {QStringLiteral("title"), QString::fromStdString(name.empty() ? host : name)},
                               {QStringLiteral("host"), QString::fromStdString(host)}});
  }
  return offered;
}

void CreateBookWizard::addParent(const QString& type, const QString& name) {
  // Trimming comes before clamping, so spaces at the front do not use up the width; a name of
  // spaces alone ends up empty and is refused below.
  const std::string settled = clampBookName(trimmed(name));
  // While creating_ is set, this and the other edits of categories and accounts here are refused,
  // so the drafts stay still until the book is made or fails. The id is taken after this check, so
  // a refused name uses none up.
  if (creating_ || settled.empty()) return;
  Category parent;
  parent.id = nextCategoryId();
  parent.name = settled;
  parent.icon = "";
  parent.color = kNewParentColor;
  parent.group = scene_ == BookScene::business ? CategoryGroup::business : CategoryGroup::life;
  // Any text other than "income" gives an expense parent.
  parent.type = type == QLatin1String("income") ? TxType::income : TxType::expense;
  parent.isParent = true;
  currentDrafts().putCategory(parent);
  emit changed();
}

QVariantMap CreateBookWizard::childDraft(const QString& parentId, const QString& childId) {
  const auto parent = currentDrafts().category(text(parentId));
  if (creating_ || !parent || !parent->isParent) return {};
  Category child;
  // An existing child is copied only when it sits under the given parent. An id that is unknown,
  // or that belongs under another parent, starts a new draft instead.
  if (const auto existing = currentDrafts().category(text(childId)); existing && existing->parentId == parent->id) {
    child = *existing;
  } else {
    child.id = nextCategoryId();
    child.icon = "other";
    child.color = parent->type == TxType::income ? kIncomeChildColor : kExpenseChildColor;
  }
  QVariantMap draft = categoryView(child);
  // The editor's own numbering of types: 0 expense, 1 income.
  draft.insert(QStringLiteral("type"), parent->type == TxType::income ? 1 : 0);
  // putChild finds the parent again through this key and drops the edit without it.
  draft.insert(QStringLiteral("parentId"), parentId);
  return draft;
}

// Takes the editor's answer for both a new child and an edited one; the id decides which. The
// "type" in the map is not read.
void CreateBookWizard::putChild(const QVariantMap& edited) {
  const std::string settled = clampBookName(trimmed(edited.value(QStringLiteral("name")).toString()));
  const auto parent = currentDrafts().category(text(edited.value(QStringLiteral("parentId")).toString()));
  const std::string id = text(edited.value(QStringLiteral("id")).toString());
  if (creating_ || settled.empty() || id.empty() || !parent || !parent->isParent) return;
  const auto existing = currentDrafts().category(id);
  // An id already in use somewhere other than under this parent is refused, so an edit can neither
  // move a child nor overwrite an unrelated category.
  if (existing && existing->parentId != parent->id) return;
  // Starting from the stored category keeps whatever fields the editor does not send back.
  Category child = existing.value_or(Category{});
  child.id = id;
  child.name = settled;
  child.icon = text(edited.value(QStringLiteral("icon")).toString());
  child.color = edited.value(QStringLiteral("color")).toLongLong();
  // Group and type are copied from the parent on every save, so a child cannot disagree with it.
  child.group = parent->group;
  child.type = parent->type;
  child.parentId = parent->id;
  currentDrafts().putCategory(child);
  emit changed();
}

// Works for parents and children alike, since the category is looked up by id alone; only the name
// is set in the changes.
void CreateBookWizard::renameCategory(const QString& id, const QString& name) {
  const std::string settled = clampBookName(trimmed(name));
  const auto existing = currentDrafts().category(text(id));
  if (creating_ || settled.empty() || !existing) return;
  CategoryChanges changes;
  changes.name = settled;
  currentDrafts().putCategory(existing->copyWith(changes));
  emit changed();
}

void CreateBookWizard::removeCategory(const QString& id) {
  if (creating_) return;
  currentDrafts().removeCategory(text(id));
  emit changed();
}

QVariantMap CreateBookWizard::accountDraftOptions(int editing) const {
  return accountDraftOptionsMap(text(baseCurrency_), drafts().accounts, editing);
}

void CreateBookWizard::putAccount(int index, const QVariantMap& map) {
  auto& accounts = currentDrafts().accounts;
  const std::optional<AccountDraft> draft = accountDraftOf(map);
  // With three accounts, 0 to 2 replace a draft, 3 is refused and any negative index appends. An
  // answer that accountDraftOf cannot read changes nothing.
  if (creating_ || !draft || index >= static_cast<int>(accounts.size())) return;
  if (index < 0) {
    accounts.push_back(*draft);
  } else {
    accounts[static_cast<std::size_t>(index)] = *draft;
  }
  emit changed();
}

void CreateBookWizard::removeAccount(int index) {
  auto& accounts = currentDrafts().accounts;
  if (creating_ || index < 0 || index >= static_cast<int>(accounts.size())) return;
  // Later drafts move down by one: removing 1 of three turns the old 2 into 1. Indexes read
  // earlier are then stale, and changed() has the page fetch new ones.
  accounts.erase(accounts.begin() + index);
  emit changed();
}

}  // namespace voma
