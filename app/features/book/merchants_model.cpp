/*
 * Holds one book's merchants as filtered rows for QML and passes edits on to the state. A new book
 * id, a new query, a successful add and the follower's callback each rebuild the rows from the
 * state's list. The setup calls take no book id, so edits first go through a check that the page's
 * book is still the open one. A refused edit emits one notice and returns false.
 */
#include "features/book/merchants_model.h"

#include <QVariantMap>
#include <algorithm>
#include <array>

#include "domain/names/search_text.h"
#include "features/book/setup_refusal.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

constexpr std::array<const char*, 26> kIcons{
    "coins", "wallet", "card", "folder", "fund", "stock-acc", "diamond", "globe", "storefront",
    "bank", "alipay", "wechat", "minus-circle", "plus-circle", "shop", "invest", "btc", "gas",
    "home", "phone", "transit", "food", "coffee", "heart", "star", "other"};

QVariantMap rowOf(const Merchant& merchant) {
  return {{"id", QString::fromStdString(merchant.id)},
          {"name", QString::fromStdString(merchant.name)},
          {"icon", QString::fromStdString(merchant.icon)}};
}

}  // namespace

MerchantsModel::MerchantsModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // The book open at construction becomes the page's book and is not read again, so opening
  // another book later does not swap the list.
  if (const AppState* state = VomaScope::state()) bookId_ = QString::fromStdString(state->currentBookId);
  rebuild();
}

MerchantsModel::~MerchantsModel() = default;

void MerchantsModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  // The rows hold stored names and no translated text, so a new language needs only the signal,
  // which makes bindings read the empty text again.
  emit changed();
}

void MerchantsModel::setBookId(const QString& id) {
  if (id.isEmpty() || id == bookId_) return;
  bookId_ = id;
  rebuild();
}

void MerchantsModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  rebuild();
}

QString MerchantsModel::emptyText() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (!query_.trimmed().isEmpty()) {
    return t.pick("No matching merchants.", "Подходящих контрагентов нет.", "没有找到匹配的商客。");
  }
  return t.pick("No merchants or customers yet", "Пока нет контрагентов или клиентов", "还没有商客");
}

bool MerchantsModel::canAdd() const {
  const AppState* state = VomaScope::state();
  return state && state->members().managesBook(bookId_.toStdString());
}

void MerchantsModel::rebuild() {
  const AppState* state = VomaScope::state();
  std::vector<Merchant> merchants = state ? state->merchantsOf(bookId_.toStdString()) : std::vector<Merchant>{};
  const std::string last = lastAdded_.toStdString();
  // Brings the merchant added last to the front and keeps the others in order: with c added last,
  // a, b, c becomes c, a, b.
  std::stable_partition(merchants.begin(), merchants.end(), [&](const Merchant& each) { return each.id == last; });
  const std::string query = normaliseSearchQuery(query_.toStdString());
  rows_.clear();
  for (const Merchant& merchant : merchants) {
    if (matchesNormalisedSearch(merchant.name, query)) rows_.append(rowOf(merchant));
  }
  // Counts the merchants before the search filter, so a query without matches gives no rows while
  // this stays true.
  hasAny_ = !merchants.empty();
  emit changed();
}

QStringList MerchantsModel::iconsFor(const QString& initialIcon) {
  QStringList icons;
  for (const char* key : kIcons) icons.append(QString::fromLatin1(key));
  if (!initialIcon.isEmpty() && !icons.contains(initialIcon)) icons.prepend(initialIcon);
  return icons;
}

AppState* MerchantsModel::stateForBook() {
  AppState* state = VomaScope::state();
  // Without this check an edit made after another book was opened would be sent while that other
  // book is current.
  if (!state || state->currentBookId != bookId_.toStdString()) return nullptr;
  return state;
}

// Returns false so that a caller can send the notice and give its answer in one statement.
bool MerchantsModel::refuse(const QString& notice) {
  emit refused(notice);
  return false;
}

bool MerchantsModel::add(const QString& name, const QString& icon) {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  AppState* state = stateForBook();
  const std::optional<Merchant> added =
      state ? state->setup().addMerchant(name.toStdString(), icon.toStdString()) : std::nullopt;
  if (!added) return refuse(setupRefusedNotice(t));
  lastAdded_ = QString::fromStdString(added->id);
  // The search is cleared before the rebuild, as the old query could filter out the new merchant.
  // The rebuild must also follow the setting of the last added id, which decides who goes first.
  query_.clear();
  rebuild();
  return true;
}

bool MerchantsModel::update(const QString& id, const QString& name, const QString& icon) {
  AppState* state = stateForBook();
  // The icon comes first here, unlike in addMerchant; all three arguments are passed as strings,
  // so mind the order when editing.
  if (state && state->setup().updateMerchant(icon.toStdString(), id.toStdString(), name.toStdString())) return true;
  return refuse(setupRefusedNotice(lookupAppLocalizations(localeName_)));
}

bool MerchantsModel::deletable(const QString& id) {
  const AppState* state = VomaScope::state();
  // With no state this answers true; remove() then refuses, because stateForBook() gives null.
  if (!state || !state->setup().merchantInUse(id.toStdString())) return true;
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  return refuse(t.pick("This merchant or customer is used by an account and cannot be deleted.",
                       "Этот контрагент или клиент уже используется счётом, удалить нельзя.",
                       "已有账户用了这个商客，不能删除。"));
}

bool MerchantsModel::remove(const QString& id) {
  // The notice has already gone out from deletable(), so refusing again here would show a second
  // one.
  if (!deletable(id)) return false;
  AppState* state = stateForBook();
  if (state && state->setup().deleteMerchant(id.toStdString())) return true;
  return refuse(setupRefusedNotice(lookupAppLocalizations(localeName_)));
}

}  // namespace voma
