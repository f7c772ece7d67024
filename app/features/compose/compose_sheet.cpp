/*
 * Holds the state of the entry form and turns each action of the page into changes of it. Opening
 * fills the fields from a stored entry or from the book's remembered choices, and closing a new
 * entry writes those choices back. Amounts, rates and fees live in `amounts_`, which knows the
 * accounts only through the pair it was last given, so the pair is refreshed before an amount is
 * touched. A change of type or account ends a running rate entry, notes the old currencies,
 * changes the fields and then lets the amounts adapt. The page's properties share one `changed`
 * signal.
 */
#include "features/compose/compose_sheet.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "domain/amounts/amount_text.h"
#include "domain/amounts/entry_memory_store.h"
#include "domain/common/white_space.h"
#include "domain/names/search_text.h"
#include "features/compose/attach_adding.h"
#include "features/compose/entry_check.h"
#include "features/compose/entry_restore.h"
#include "features/compose/entry_tabs.h"
#include "features/compose/entry_when.h"
#include "features/compose/pick_lists.h"
#include "features/compose/pick_panel_model.h"
#include "features/compose/qt_amount_keys.h"
#include "features/compose/saved_notice.h"
#include "state/incoming/share_targets.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

constexpr TxType kTypes[] = {TxType::expense, TxType::income, TxType::transfer};

// QML passes an empty string for "nothing chosen"; the fields keep that as nullopt, so an empty id
// never gets looked up or remembered.
std::optional<std::string> someText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

std::vector<Account> visibleAccounts(const AppState& state) {
  std::vector<Account> visible = state.accountsOf(state.currentBookId);
  std::erase_if(visible, [](const Account& account) { return account.hidden; });
  return visible;
}

}  // namespace

// The callbacks may capture `this` because `amounts_` is a member and goes with the sheet.
// Registering in ShareTargets makes this sheet the one that is offered files from outside.
ComposeSheet::ComposeSheet(QObject* parent) : QObject(parent), state_(VomaScope::state()) {
  amounts_.onRateTyped = [this](double rate) { storeHeldRate(rate); };
  amounts_.onRememberedPcts = [this](std::optional<double> out, std::optional<double> in) {
    storeRememberedPcts(out, in);
  };
  watchState();
  ShareTargets::instance().compose = this;
}

// The droppers are built here, while the members they are made from still exist, and the closure
// given to the pool owns them. `fitCopies_` is moved out, so the list is handed over once.
ComposeSheet::~ComposeSheet() {
  lifetime_.end();
  releaseShared();
  filePool_.retire([fits = fitCopiesDropper(std::move(fitCopies_)), seeds = seedCopiesDropper()] {
    fits();
    seeds();
  });
}

void ComposeSheet::setState(AppState* state) {
  state_ = state;
  watchState();
}

// Every change of the state may move a balance or a rate: the preview is built
// again once, at its next use.
void ComposeSheet::watchState() {
  // Without this a sheet given another state would still be refreshed by the previous one.
  QObject::disconnect(stateWatch_);
  preview_.invalidate();
  if (!state_) return;
  stateWatch_ = connect(state_, &AppState::changed, this, [this] {
    preview_.invalidate();
    emit changed();
  });
}

const AppLocalizations& ComposeSheet::texts() const { return lookupAppLocalizations(localeName_); }

void ComposeSheet::setLocaleName(const QString& localeName) {
  // An unsupported locale leaves the last good one in place, so the labels always have texts to
  // come from.
  if (localeName == localeName_ || !isSupportedLocale(localeName)) return;
  localeName_ = localeName;
  emit changed();
}

// --- opening and closing ------------------------------------------------------

void ComposeSheet::open(const QString& txId, const QString& accountId, bool apply) {
  // The edit id and the book are set before anything is restored, since the look-ups below read
  // them. Keeping the book's id here lets `close` write its memory under the book the sheet was
  // opened for, even if the current book has changed since.
  if (!state_) return;
  editId_ = someText(txId);
  openBookId_ = state_->currentBookId;
  if (const std::optional<Tx> tx = editedTx()) {
    restoreEdit(*tx);
  } else {
    restoreNew(someText(accountId));
    // The test of `editId_` keeps an id that the ledger does not find from opening a document
    // application.
    if (apply && !editId_) applyDocAtOpening(EntryMemoryStore(state_->preferences()).readLast(openBookId_));
  }
  restored_ = true;
  emit changed();
  preparePickerSearch();
  // Files handed in for this book wait until the sheet knows it.
  ShareTargets::instance().askAgain();
}

// The names are copied on this thread and moved into the task, so the worker never reads the
// state.
void ComposeSheet::preparePickerSearch() const {
  std::vector<std::string> titles;
  for (const Category& category : state_->categoriesOf(state_->currentBookId)) titles.push_back(category.name);
  for (const Account& account : state_->accountsOf(state_->currentBookId)) titles.push_back(account.name);
  for (const Merchant& merchant : state_->merchantsOf(state_->currentBookId)) titles.push_back(merchant.name);
  // Not awaited: a picker opened before it ends only waits for what is left.
  (void)QtConcurrent::run([titles = std::move(titles)] { preparePinyin(titles); });
}

void ComposeSheet::restoreEdit(const Tx& tx) {
  type_ = tx.type;
  accountId_ = tx.accountId;
  toAccountId_ = tx.toAccountId;
  memberId_ = someText(QString::fromStdString(tx.memberId));
  when_ = tx.happenedAt;
  hasTime_ = true;
  // A category that has since become a parent, changed its type or gone is dropped, and the row
  // then shows no category.
  categoryId_ = tx.categoryId && isLeafCategory(*tx.categoryId, tx.type) ? tx.categoryId : std::nullopt;
  // The accounts must be in place before this: the pair decides whether there is a second leg.
  refreshPair();
  amounts_.reset();
  const std::string toExpr = tx.toAmountCents ? compactAmountUnits(*tx.toAmountCents, currencyOf(toAccountId_)) : "";
  amounts_.fill(false, compactAmountUnits(tx.amountCents, currencyOf(accountId_)));
  // The to leg is filled after the from leg because it follows that leg until it is held; in the
  // other order the stored incoming amount could be replaced by one worked out from the rate. A
  // pair in one currency has no second amount to restore.
  if (amounts_.pair().cross && !toExpr.empty()) amounts_.fill(true, toExpr);
  amounts_.focusAmount(AmountSide::from);
  note_ = QString::fromStdString(tx.note);
  files_.clear();
  // The empty last field is the local path: a file with an id is already in the book and has
  // nothing on this device to store.
  for (const TxFile& file : tx.files) files_.push_back({file.name, file.size, file.mime, file.id, {}});
}

// Gathers what the book allows now and leaves the choice to `restoreNewEntry`, so a remembered
// account or category is checked against the present book. Hidden accounts are not among the
// candidates. The lambdas hold references to the state and the sheet and are meant only for that
// call.
void ComposeSheet::restoreNew(const std::optional<std::string>& preselected) {
  AppState& s = *state_;
  RestoreInputs in;
  for (const Account& account : visibleAccounts(s)) in.visibleAccountIds.push_back(account.id);
  for (const TxType type : kTypes) {
    if (s.ledger().canCompose(type)) in.allowedTypes.push_back(type);
  }
  in.remembered = EntryMemoryStore(s.preferences()).readLast(openBookId_);
  in.preselectedAccountId = preselected;
  in.firstLeafCategory = [this](TxType type) { return firstLeafCategory(type); };
  in.isLeafCategory = [this](const std::string& id, TxType type) { return isLeafCategory(id, type); };
  in.hasMember = [&s](const std::string& id) {
    const auto people = s.members().membersOf(s.currentBookId);
    return std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.id == id; });
  };
  const RestoredEntry entry = restoreNewEntry(in, type_);
  type_ = entry.type;
  showShortcuts_ = entry.showShortcuts;
  accountId_ = entry.accountId;
  toAccountId_ = entry.toAccountId;
  categoryId_ = entry.categoryId;
  memberId_ = entry.memberId;
  refreshPair();
  amounts_.reset();
  const std::optional<FeePctMemory> fees = EntryMemoryStore(s.preferences()).readFeePct(openBookId_);
  // Set after `reset`, from the memory of the book being opened. Without a stored record both are
  // passed as none, which replaces percentages left from another book.
  amounts_.setRemembered(fees ? std::optional(fees->outPct) : std::nullopt,
                         fees ? std::optional(fees->inPct) : std::nullopt);
}

// The shared files and draft copies are let go in every case, but only a new entry leaves its
// choices behind; an edit would otherwise make an old entry the pattern for the next one. Clearing
// the book id at the end makes a second call write nothing.
void ComposeSheet::close() {
  releaseShared();
  filePool_.pool().start(seedCopiesDropper());
  if (!state_ || editId_ || openBookId_.empty()) return;
  // Ends a rate or percentage still being typed while the sheet knows its book, so a finished
  // value can still reach the callbacks set in the constructor.
  amounts_.finishRate();
  ComposeLast last;
  last.shortcut = showShortcuts_;
  last.type = type_;
  last.doc = docKind_;
  last.corp = corp_ && docKind_ == BookDocKind::payment;
  last.accountId = accountId_;
  last.toAccountId = toAccountId_;
  last.categoryId = categoryId_;
  last.memberId = memberId_;
  EntryMemoryStore(state_->preferences()).writeLast(openBookId_, last);
  openBookId_.clear();
}

// --- look-ups -------------------------------------------------------------------

std::optional<Tx> ComposeSheet::editedTx() const {
  if (!state_ || !editId_) return std::nullopt;
  return state_->ledger().txById(*editId_);
}

// None for a missing state, account or choice; the amounts then fall back to two decimals.
std::optional<std::string> ComposeSheet::currencyOf(const std::optional<std::string>& accountId) const {
  if (!state_ || !accountId) return std::nullopt;
  const std::optional<Account> account = state_->account(*accountId);
  if (!account) return std::nullopt;
  return account->currency;
}

bool ComposeSheet::isLeafCategory(const std::string& id, TxType type) const {
  const std::optional<Category> category = state_ ? state_->category(id) : std::nullopt;
  return category && !category->isParent && category->type == type;
}

// The first match in the state's own category order wins. None when the book has no leaf of that
// type, and the entry then starts without a category.
std::optional<std::string> ComposeSheet::firstLeafCategory(TxType type) const {
  if (!state_) return std::nullopt;
  for (const Category& category : state_->categories) {
    if (category.bookId == state_->currentBookId && category.type == type && !category.isParent) return category.id;
  }
  return std::nullopt;
}

QString ComposeSheet::amountText() const {
  return QString::fromStdString(formatComposeAmount(amounts_.cents(), amounts_.pair().fromCode));
}

void ComposeSheet::setAmountExpr(const QString& expr) {
  refreshPair();
  amounts_.setAmountExpr(expr.toStdString());
  emit changed();
}

QString ComposeSheet::currency() const { return QString::fromStdString(currencyOf(accountId_).value_or("")); }

// Searches the current book only, so an id from another book or of a removed account gives an
// empty title rather than a wrong one.
QString ComposeSheet::accountTitle() const {
  if (!state_ || !accountId_) return {};
  const auto all = state_->accountsOf(state_->currentBookId);
  const auto found = std::find_if(all.begin(), all.end(), [&](const Account& a) { return a.id == *accountId_; });
  return found == all.end() ? QString() : QString::fromStdString(state_->setup().accountTitle(*found));
}

QString ComposeSheet::toAccountTitle() const {
  if (!state_ || !toAccountId_) return {};
  const auto all = state_->accountsOf(state_->currentBookId);
  const auto found = std::find_if(all.begin(), all.end(), [&](const Account& a) { return a.id == *toAccountId_; });
  return found == all.end() ? QString() : QString::fromStdString(state_->setup().accountTitle(*found));
}

QString ComposeSheet::categoryTitle() const {
  // The leaf check also proves that the category exists, which the dereference below relies on.
  if (!state_ || !categoryId_ || !requiresLeafCategory() || !isLeafCategory(*categoryId_, categoryType())) return {};
  return QString::fromStdString(state_->category(categoryId_)->name);
}

bool ComposeSheet::showMemberRow() const {
  if (!state_ || !memberId_) return false;
  const auto people = state_->members().membersOf(state_->currentBookId);
  const bool known = std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.id == *memberId_; });
  // The row is for an entry recorded for somebody else: it stays hidden for this device's own
  // member and for an id that is no longer among the book's members.
  return known && *memberId_ != state_->members().meOf(state_->currentBookId).id;
}

QString ComposeSheet::memberLabel() const {
  if (!state_ || !memberId_) return {};
  return QString::fromStdString(state_->members().memberLabel(state_->members().person(*memberId_)));
}

QString ComposeSheet::meLabel() const {
  if (!state_) return {};
  return QString::fromStdString(state_->members().memberLabel(state_->members().meOf(state_->currentBookId)));
}

QDateTime ComposeSheet::when() const {
  if (!when_) return {};
  return QDateTime::fromMSecsSinceEpoch(Clock::toMillis(*when_));
}

QString ComposeSheet::dateLabel() const {
  const TimePoint now = Clock::now();
  // Without a chosen moment the label is made for now, and the time flag is passed only together
  // with a chosen moment.
  return entryDateLabel(when_.value_or(now), when_ && hasTime_, now, texts());
}

void ComposeSheet::setNote(const QString& note) {
  // Stops the page's text field and this property from answering each other with further signals.
  if (note == note_) return;
  note_ = note;
  emit changed();
}

bool ComposeSheet::canDelete() const {
  const std::optional<Tx> tx = editedTx();
  return tx && state_->members().canDeleteTx(*tx);
}

bool ComposeSheet::locked() const {
  const std::optional<Tx> tx = editedTx();
  // A new entry has no stored entry to ask about and is never locked.
  return tx && !state_->members().canEditTx(*tx);
}

QStringList ComposeSheet::fileNames() const {
  QStringList names;
  for (const ComposeFile& file : files_) names.push_back(QString::fromStdString(file.name));
  return names;
}

// --- typing ---------------------------------------------------------------------

void ComposeSheet::setType(int index) {
  // Out-of-range numbers go to the nearest type: 7 becomes transfer, -1 becomes expense. Picking a
  // plain type leaves the shortcut list and any document kind even when the type itself stays the
  // same.
  const auto type = static_cast<TxType>(std::clamp(index, 0, 2));
  showShortcuts_ = false;
  docKind_.reset();
  corp_ = false;
  if (type != type_) {
    refreshPair();
    // The rate entry belongs to the old pair, so it is ended before the type changes. The
    // currencies are copied after that and before the change, because `afterAccountsChanged` has
    // to compare old with new.
    amounts_.finishRate();
    const LegPair before = amounts_.pair();
    type_ = type;
    pickTarget_ = ComposePickTarget::none;
    if (type != TxType::transfer) {
      categoryId_ = firstLeafCategory(type);
      // Fees belong to transfers only; left on, they would stay in the amounts of an expense or
      // income.
      amounts_.setFeesOn(false);
    }
    amounts_.focusAmount(AmountSide::from);
    afterAccountsChanged(before.fromCode, before.toCode);
  }
  emit changed();
}

bool ComposeSheet::handleKey(int key, const QString& text, int modifiers, bool autoRepeat) {
  // Ctrl+V, the Meta key with V and a dedicated paste key count; with Shift or Alt added it is
  // another shortcut. The text goes where typing would go: an open percentage first, then an open
  // rate, else the active amount.
  const bool paste = key == Qt::Key_Paste || (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) &&
                                              !(modifiers & (Qt::AltModifier | Qt::ShiftModifier)));
  if (paste) {
    const auto& a = amounts_;
    if (a.pctSide()) {
      pasteFeePct(static_cast<int>(*a.pctSide()));
    } else if (a.rateSide()) {
      pasteRate(static_cast<int>(*a.rateSide()));
    } else {
      this->paste(-1);
    }
    return true;
  }
  // Other shortcuts are left to the window. Shift is let through, since many keyboards need it for
  // "+", "*" or the brackets.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const AmountKeyEvent event = amountKeyEventOf(key, text, modifiers, autoRepeat);
  const auto onKey = [this](const std::string& name) { pressKey(QString::fromStdString(name)); };
  // Enter and "=" act as the pad's confirm key: they reduce a formula or end a rate
  // or percentage, and with a plain amount they collapse the pad. Saving stays on
  // the save controls, so that Enter never posts an entry by surprise.
  const auto onConfirm = [this] {
    if (confirm()) emit padRequested(false);
  };
  return handleAmountKey(event, onKey, onConfirm) == KeyHandling::handled;
}

// --- pickers --------------------------------------------------------------------

PickPanelModel* ComposeSheet::openPicker(int target) {
  if (!state_) return nullptr;
  pickTarget_ = static_cast<ComposePickTarget>(std::clamp(target, 0, 3));
  const AppLocalizations& t = texts();
  PickPanelContent content;
  content.recentTitle = t.pick("Recent", "Недавние", "最近使用");
  content.searchHint = t.pick("Search", "Поиск", "搜索");
  if (pickTarget_ == ComposePickTarget::category) {
    content.prompt = t.pick("Category", "Категория", "分类");
    content.recent = recentCategoryItems(*state_, categoryType());
    content.sections = categorySections(*state_, t, categoryType());
    content.selectedId = categoryId();
    content.canAdd = state_->members().managesBook(state_->currentBookId);
  } else {
    const std::vector<Account> offered = pickerAccounts();
    content.prompt = t.pick("Choose an account", "Выберите счёт", "请选择账户");
    content.recent = recentAccountItems(*state_, offered);
    content.sections = accountSections(*state_, t, offered);
    content.selectedId = pickTarget_ == ComposePickTarget::toAccount ? toAccountId() : accountId();
    content.canAdd = true;
  }
  // Deleted later, not at once, because the page may still be bound to the old panel while this
  // call runs. The new one is a child of the sheet and goes with it at the latest.
  if (panel_) panel_->deleteLater();
  panel_ = new PickPanelModel(std::move(content), this);
  emit changed();
  return panel_;
}

// An empty id clears the chosen side. The currencies are noted before the switch, as in `setType`,
// so that a new currency forgets the held rate and cuts the amounts to its decimals; with a
// category they come out equal.
void ComposeSheet::pick(const QString& id) {
  const std::optional<std::string> picked = someText(id);
  refreshPair();
  amounts_.finishRate();
  const LegPair before = amounts_.pair();
  switch (pickTarget_) {
    // A plain entry never keeps one account on both sides; a document keeps both
    // ids, and its own check then names the clash.
    case ComposePickTarget::account:
      accountId_ = picked;
      if (!docKind_ && toAccountId_ == picked) toAccountId_.reset();
      break;
    case ComposePickTarget::toAccount:
      toAccountId_ = picked;
      if (!docKind_ && accountId_ == picked) accountId_.reset();
      break;
    case ComposePickTarget::category:
      categoryId_ = picked;
      break;
    case ComposePickTarget::none:
      // With no picker open there is nothing to assign, so a late pick changes no field.
      return;
  }
  afterAccountsChanged(before.fromCode, before.toCode);
  closePicker();
}

void ComposeSheet::closePicker() {
  pickTarget_ = ComposePickTarget::none;
  emit changed();
}

QVariantList ComposeSheet::memberChoices() const {
  QVariantList rows;
  if (!state_) return rows;
  const std::string me = state_->members().meOf(state_->currentBookId).id;
  for (const Person& person : state_->members().membersOf(state_->currentBookId)) {
    // This device's member is left out; going back to it is done by clearing the choice.
    if (person.id == me) continue;
    rows.push_back(QVariantMap{{"id", QString::fromStdString(person.id)},
                               {"label", QString::fromStdString(state_->members().memberLabel(person))},
                               {"icon", QString::fromStdString(person.icon)},
                               {"color", QVariant::fromValue(static_cast<qint64>(person.color))},
                               {"selected", memberId_ == person.id}});
  }
  return rows;
}

void ComposeSheet::pickMember(const QString& memberId) {
  memberId_ = someText(memberId);
  emit changed();
}

void ComposeSheet::clearMember() {
  memberId_.reset();
  emit changed();
}

void ComposeSheet::setWhen(const QDateTime& when, bool hasTime) {
  when_ = Clock::fromMillis(when.toMSecsSinceEpoch());
  // The full moment is stored either way; the flag only tells whether its time of day was chosen
  // or just the day.
  hasTime_ = hasTime;
  emit changed();
}

void ComposeSheet::clearWhen() {
  when_.reset();
  hasTime_ = false;
  emit changed();
}

// --- attachments and fees -------------------------------------------------------

void ComposeSheet::addFile(const QString& pathOrUrl) {
  const QString localPath = pathOrUrl.startsWith(QLatin1String("file:")) ? QUrl(pathOrUrl).toLocalFile() : pathOrUrl;
  const QFileInfo info(localPath);
  // Matching by extension alone means the file is not opened here. The empty id in the next line
  // marks it as not yet stored in the book.
  const QString mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
  files_.push_back({info.fileName().toStdString(), info.size(), mime.toStdString(), {}, localPath.toStdString()});
  emit changed();
}

void ComposeSheet::removeFile(int index) {
  // The index comes from the page, so one outside the list is ignored. Only the list entry goes;
  // the file itself is not touched here.
  if (index < 0 || index >= static_cast<int>(files_.size())) return;
  files_.erase(files_.begin() + index);
  emit changed();
}

void ComposeSheet::setFees(bool on, const std::string& outExpr, const std::string& inExpr) {
  refreshPair();
  // The switch comes first so that the given amounts are written last and stand over whatever
  // turning the fees on fills in.
  amounts_.setFeesOn(on);
  amounts_.setFeeAmount(FeeSide::out, outExpr);
  amounts_.setFeeAmount(FeeSide::in, inExpr);
  emit changed();
}

void ComposeSheet::resetDraft() {
  refreshPair();
  // Must run before `reset`, which clears the fees with their pinned percentages; the remembered
  // ones survive it and serve the next entry.
  amounts_.rememberFeePcts();
  amounts_.reset();
  when_.reset();
  hasTime_ = false;
  note_.clear();
  files_.clear();
  // Ends the save that led here, so the next entry can be saved.
  saving_ = false;
  emit changed();
}

}  // namespace voma
