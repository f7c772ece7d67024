/*
 * Turns the entries of the current book, or of one account, into a flat list of block heads, day
 * lines and entries for a view. Data passes through three stages: scope_ holds the entries,
 * blocks_ and heads_ group and sum them, and rows_ is what the view sees. A setting reruns the
 * stages it affects, while a change of the state first tries to patch the scope and blocks from
 * the change log. Rows borrow entries from the scope and refer to blocks by index, so a replaced
 * scope is kept until new rows are in place.
 */
#include "features/ledger/ledger_list_model.h"

#include <algorithm>
#include <unordered_set>

#include "domain/common/date_text.h"
#include "domain/money/currencies.h"
#include "domain/records/account_draft.h"
#include "domain/ledger/ledger_search.h"
#include "features/ledger/flow_tally.h"
#include "features/ledger/ledger_scope.h"
#include "features/ledger/ledger_texts.h"
#include "features/ledger/state_ledger_facts.h"
#include "features/ledger/time_block_follow.h"
#include "features/ledger/tx_row_view.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "widgets/money_format.h"
#include "state/setup/book_setup.h"

namespace voma {

enum class RowKind { head, day, tx, opening };

// One line of the list. key identifies the row from one build to the next, which applyRows depends
// on. block is an index into blocks_ and heads_, or -1 for the opening row, which belongs to no
// block. tx is borrowed from an entry of the scope and is null except on entry rows.
struct LedgerListModel::Row {
  RowKind kind = RowKind::head;
  QString key;
  int block = -1;
  const Tx* tx = nullptr;
  TimePoint day{};
  bool divided = false;
  bool last = false;
};

// The sums of one block, kept at the same index as the block. In the whole book's list they are
// incomes and expenses; in an account's list transfers in and out are counted too, and tally stays
// empty.
struct LedgerListModel::Head {
  std::int64_t inflow = 0;
  std::int64_t outflow = 0;
  bool lazy = false;
  FlowTally tally;  // the whole book's list only
};

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

const char* kindName(RowKind kind) {
  switch (kind) {
    case RowKind::head: return "head";
    case RowKind::day: return "day";
    case RowKind::tx: return "tx";
    case RowKind::opening: return "opening";
  }
  return "";
}

}  // namespace

LedgerListModel::LedgerListModel(QObject* parent)
    : QAbstractListModel(parent) {
  setState(VomaScope::state());
}

LedgerListModel::~LedgerListModel() = default;

// The old connection goes first, so an earlier state can no longer trigger rebuilds. A null state
// is allowed: rebuildScope then leaves no facts and an empty scope, and rebuild shows no blocks.
void LedgerListModel::setState(AppState* state) {
  QObject::disconnect(stateConnection_);
  state_ = state;
  if (state) stateConnection_ = connect(state, &AppState::changed, this, &LedgerListModel::stateChanged);
  rebuildScope();
  rebuild();
}

// Tries the cheapest way first. If the scope cannot be patched, everything is made anew. If it can
// but the blocks cannot, rebuild starts from the scope already patched.
void LedgerListModel::stateChanged() {
  std::vector<ScopeStep> steps;
  if (!followScope(steps)) {
    rebuildScope();
    rebuild();
  } else if (!followBlocks(steps)) {
    rebuild();
  }
}

// ---- settings ------------------------------------------------------------------

void LedgerListModel::setAccountId(const QString& id) {
  if (id == accountId_) return;
  accountId_ = id;
  emit settingsChanged();
  rebuildScope();
  rebuild();
}

void LedgerListModel::setLocale(const QString& locale) {
  if (locale == locale_ || !isSupportedLocale(locale)) return;
  locale_ = locale;
  emit settingsChanged();
  rebuildScope();
  rebuild();
}

void LedgerListModel::setSearching(bool on) {
  if (on == searching_) return;
  searching_ = on;
  // Leaving the search drops its text, so the next search starts empty and the opening row can
  // show again.
  if (!on) searchText_.clear();
  emit settingsChanged();
  rebuild();
}

void LedgerListModel::setSearchText(const QString& text) {
  if (text == searchText_) return;
  searchText_ = text;
  emit settingsChanged();
  // Outside a search the text is only stored, since it does not filter the list until searching is
  // on.
  if (searching_) rebuild();
}

void LedgerListModel::setLocatedId(const QString& id) {
  if (id == locatedId_) return;
  locatedId_ = id;
  emit settingsChanged();
  // The located entry has a say in whether its block is lazy, which is stored in the heads, so
  // they have to be made again.
  rebuild();
}

void LedgerListModel::setFlashId(const QString& id) {
  if (id == flashId_) return;
  flashId_ = id;
  emit flashChanged();
  // Flashing changes neither rows nor sums, so the view is told to read this one role again and
  // nothing is rebuilt.
  if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1), {FlashRole});
}

void LedgerListModel::useGroup(int group) {
  const auto next = static_cast<LedgerGroup>(std::clamp(group, 0, 6));
  if (next == group_) return;
  group_ = next;
  // Open keys belong to the old grouping. They are forgotten, and openFirst_ has showBlocks open
  // the first block of the new one.
  openKeys_.clear();
  openFirst_ = true;
  emit settingsChanged();
  rebuild();
}

void LedgerListModel::useGrain(int grain) {
  const auto next = static_cast<LedgerGrain>(std::clamp(grain, 0, 3));
  // Picking the present grain again still counts when the list is grouped by something else,
  // because it leads back to the grouping by time.
  if (next == grain_ && group_ == LedgerGroup::time) return;
  grain_ = next;
  group_ = LedgerGroup::time;
  openKeys_.clear();
  openFirst_ = true;
  emit settingsChanged();
  rebuild();
}

void LedgerListModel::toggleBlock(const QString& key) {
  // remove returns false when the key was not there, so a closed block is opened and an open one
  // closed.
  if (!openKeys_.remove(key)) openKeys_.insert(key);
  rebuild();
}


// ---- the scope -------------------------------------------------------------------

QString LedgerListModel::accountCurrency() const {
  return account_ ? q(account_->currency) : baseCurrency_;
}

// Reads the whole scope anew, with the account's running balances and sums when one is chosen. The
// caller has to run rebuild afterwards, since rows_ and blocks_ still refer to the entries that
// were replaced.
void LedgerListModel::rebuildScope() {
  LedgerScope scope;
  account_.reset();
  balances_.clear();
  scopeMark_.reset();
  // Has to run while scope_ is still the one searched, because the kept lines are paired with its
  // entries by position.
  keepSearchedLines();
  facts_.reset();
  if (state_) {
    const AppState& state = *state_;
    readSettingsOfState(state);
    const std::string accountId = accountId_.toStdString();
    if (!accountId.empty()) account_ = state.account(accountId);
    accountTitle_ = account_ ? q(state.setup().accountTitle(*account_)) : QString();
    scope = ledgerScope(state, accountId, scope_, scopeRoom_);
    if (account_) {
      std::vector<const Tx*> touching;
      touching.reserve(scope.size());
      for (const auto& tx : scope) touching.push_back(tx.get());
      balances_ = balanceAfter(*account_, touching);
      const AccountSums sums = accountSums(*account_, touching);
      income_ = sums.income;
      expense_ = sums.expense;
      balance_ = state.setup().accountBalance(*account_);
    }
    markScope(state);
  }
  // The rows still point into the entries they were made from until they are replaced.
  std::swap(scope_, scope);
  // followScope may have put entries here before it gave up, and rows can still point at them. The
  // old scope is therefore added to them and does not replace them.
  if (retiredScope_.empty()) {
    retiredScope_ = std::move(scope);
  } else {
    retiredScope_.insert(retiredScope_.end(), std::make_move_iterator(scope.begin()),
                         std::make_move_iterator(scope.end()));
  }
}

// Patches scope_ from the changes logged since the last mark and reports them in steps. It refuses
// an account's list, whose balances and sums are taken over all its entries, and also a switched
// book or a log that cannot answer. After false the caller has to rebuild the scope.
bool LedgerListModel::followScope(std::vector<ScopeStep>& steps) {
  if (!state_ || !scopeMark_ || !accountId_.isEmpty()) return false;
  const AppState& state = *state_;
  if (scopeMark_->bookId != state.currentBookId) return false;
  const auto changes =
      state.ledger().changeLog().since(scopeMark_->notified, scopeMark_->txCount, state.transactions.size());
  if (!changes) return false;
  keepSearchedLines();
  facts_.reset();
  readSettingsOfState(state);
  const std::string& bookId = state.currentBookId;
  if (!followTxChanges(scope_, *changes, bookId, state.members().txVisibility(bookId), retiredScope_, steps)) {
    return false;
  }
  // Marked only after scope_ has caught up, so the next call asks for exactly the changes that
  // came after these.
  markScope(state);
  return true;
}

void LedgerListModel::readSettingsOfState(const AppState& state) {
  facts_ = std::make_unique<StateLedgerFacts>(state);
  const Book book = state.book();
  baseCurrency_ = q(book.baseCurrency);
  restrictedView_ = book.restrictedView;
  canSeeBalance_ = state.members().canSeeBalance();
}

// The lines of the last search are kept for the next one, which makes them again
// only for the entries that changed.
void LedgerListModel::keepSearchedLines() {
  if (search_) {
    searchedLines_ = search_->takeItems();
    searchedScope_.clear();
    searchedScope_.reserve(scope_.size());
    // Holds each entry at the index of its line, so searchedLinesOfScope can look up a line by the
    // entry's place.
    for (const ScopedTx& entry : scope_) searchedScope_.push_back(entry.tx);
  }
  search_.reset();
}

void LedgerListModel::markScope(const AppState& state) {
  scopeMark_ = ScopeMark{state.ledger().changeLog().notified(), state.currentBookId, state.transactions.size()};
}

bool LedgerListModel::searchApplies() const { return searching_ && !searchText_.trimmed().isEmpty(); }

// Returns a shared buffer that the next call overwrites, filled with pointers into scope_. Use the
// result before calling again or changing the scope. A query of blanks alone counts as none and
// lists everything.
const std::vector<const ScopedTx*>& LedgerListModel::listedEntries(bool applySearch) {
  std::vector<const ScopedTx*>& listed = listedRoom_;
  listed.clear();
  const std::string query = searchText_.trimmed().toLower().toStdString();
  if (!applySearch || query.empty()) {
    listed.reserve(scope_.size());
    for (const ScopedTx& entry : scope_) listed.push_back(&entry);
    return listed;
  }
  // The search is made on first need and then serves every further query on this scope. Its
  // results are positions in scope_, which is why it is dropped whenever the scope changes.
  if (!search_) search_.emplace(searchedLinesOfScope());
  for (const std::size_t at : search_->filter(query)) listed.push_back(&scope_[at]);
  return listed;
}

std::vector<const Tx*> LedgerListModel::listedTxs(bool applySearch) { return txsOf(listedEntries(applySearch)); }

std::vector<const Tx*> LedgerListModel::txsOf(const std::vector<const ScopedTx*>& listed) {
  std::vector<const Tx*> txs;
  txs.reserve(listed.size());
  for (const ScopedTx* entry : listed) txs.push_back(entry->get());
  return txs;
}

std::vector<LedgerLinesList::Lowered> LedgerListModel::searchedLinesOfScope() {
  const std::string factsKey = state_ ? ledgerSearchFactsKey(*state_) : std::string();
  // A line's text also depends on facts outside the entry. When their key differs, no kept line
  // can be reused, even for an unchanged entry.
  if (factsKey != searchedFactsKey_) {
    searchedScope_.clear();
    searchedLines_.clear();
  }
  searchedFactsKey_ = factsKey;
  // Both scopes are newest first, so an unchanged entry is found where the walk
  // over the kept one stands, or a few places on when some went.
  constexpr std::size_t kLookAhead = 8;
  std::vector<LedgerLinesList::Lowered> lines;
  lines.reserve(scope_.size());
  std::size_t at = 0;
  for (const auto& tx : scope_) {
    LedgerLinesList::Lowered reused;
    // With A, B, C, D kept and A, C, D now listed, A matches at 0, C is found at 2 past the
    // missing B, and D at 3. A new entry matches nothing and leaves the walk where it stands. If
    // eight or more neighbours went at once, the walk gets stuck and the remaining lines are made
    // anew, which costs time but gives the same result.
    for (std::size_t k = at; k < searchedScope_.size() && k < at + kLookAhead; ++k) {
      if (searchedScope_[k] != tx.tx) continue;
      reused = std::move(searchedLines_[k]);
      at = k + 1;
      break;
    }
    lines.push_back(reused ? std::move(reused) : LedgerLinesList::lower(searchLinesOf(*tx, *facts_)));
  }
  searchedScope_.clear();
  searchedLines_.clear();
  return lines;
}

// ---- rows ------------------------------------------------------------------------

void LedgerListModel::rebuild() {
  // This reference stays valid throughout because nothing below calls listedEntries again.
  const std::vector<const ScopedTx*>& listed = listedEntries(searching_);
  heads_.clear();
  if (!facts_) {
    blocks_.clear();
  } else if (group_ == LedgerGroup::time) {
    std::vector<DatedTx>& dated = datedRoom_;
    dated.clear();
    dated.reserve(listed.size());
    for (const ScopedTx* entry : listed) dated.emplace_back(entry->at, entry->get());
    blocks_ = ledgerTimeBlocks(dated, grain_);
    if (!account_) headTimeBlocks(listed);
  } else {
    blocks_ = ledgerBlocks(txsOf(listed), group_, grain_, *facts_, ledgerTextsFor(locale_));
  }
  // Empty heads mean an account's list, a grouping other than time, or a headTimeBlocks that gave
  // up. Each head is then summed from its block's own entries.
  if (heads_.empty()) {
    heads_.reserve(blocks_.size());
    for (const LedgerBlock& block : blocks_) heads_.push_back(headOf(block));
  }
  // An account's income and expense were set by rebuildScope over its whole scope, so a search
  // does not change them. In the book's list they follow what is listed.
  if (!account_) {
    const std::optional<LedgerFlow> flow = flowOfBlocks();
    useListedFlow(flow ? *flow : flowOf(txsOf(listed)));
  }
  showBlocks();
}

// By time the blocks take the listed entries in turn, newest first, so each
// block's tally is summed from the flows kept beside the entries.
void LedgerListModel::headTimeBlocks(const std::vector<const ScopedTx*>& listed) {
  heads_.reserve(blocks_.size());
  std::size_t next = 0;
  for (const LedgerBlock& block : blocks_) {
    FlowTally tally;
    for (const Tx* tx : block.txs) {
      // The walk only works while both sequences agree entry by entry. At the first difference all
      // heads are dropped, not just this one, and rebuild makes them the slower way.
      if (next == listed.size() || listed[next]->get() != tx) {
        heads_.clear();
        return;
      }
      tally.add(listed[next]->type, listed[next]->baseCents);
      ++next;
    }
    heads_.push_back(headOf(block, tally));
  }
}

// By time, every listed entry is in one block, so the blocks' tallies add up to
// the list's flow.
std::optional<LedgerFlow> LedgerListModel::flowOfBlocks() const {
  if (group_ != LedgerGroup::time || account_) return std::nullopt;
  FlowTally total;
  for (const Head& head : heads_) total += head.tally;
  return total.flow();
}

void LedgerListModel::useListedFlow(const LedgerFlow& flow) {
  income_ = flow.income;
  expense_ = flow.expense;
}

// Patches blocks_ by the scope's steps and sums only the blocks they touched. With three blocks
// and one entry added to the first, one head is made anew and two are carried over. It declines
// when a search filters the list, as the steps describe the scope and not the matches.
bool LedgerListModel::followBlocks(const std::vector<ScopeStep>& steps) {
  if (group_ != LedgerGroup::time || account_ || searchApplies() || !facts_) return false;
  std::unordered_map<std::string, Head> kept;
  // Saved by key before the blocks are patched, because a block inserted or removed shifts the
  // indexes that pair blocks_ with heads_.
  for (std::size_t b = 0; b < blocks_.size(); ++b) kept.emplace(blocks_[b].key, heads_[b]);
  std::unordered_set<std::string> touched;
  if (!followTimeBlocks(blocks_, steps, grain_, touched)) return false;
  heads_.clear();
  heads_.reserve(blocks_.size());
  for (const LedgerBlock& block : blocks_) {
    const auto head = kept.find(block.key);
    heads_.push_back(touched.contains(block.key) || head == kept.end() ? headOf(block) : head->second);
  }
  const std::optional<LedgerFlow> flow = flowOfBlocks();
  useListedFlow(flow ? *flow : flowOf(listedTxs(false)));
  showBlocks();
  return true;
}

void LedgerListModel::showBlocks() {
  // The flag survives an empty list, so the first block to appear later is still opened.
  if (openFirst_ && !blocks_.empty()) {
    openFirst_ = false;
    openKeys_.insert(q(blocks_.front().key));
  }
  applyRows(rowsOf(blocks_));
  // Must come after applyRows: it lets go of the retired entries, and until then the old rows
  // still point into them.
  keepRoomForNextScope();
  emit summaryChanged();
}

// The next scope is built in the room of the one let go. When there was none as
// large (after opening), that room is made now, while the list has just read every
// entry, so that the first change after it does not fault in fresh pages within its
// frame.
void LedgerListModel::keepRoomForNextScope() {
  // clear keeps the capacity, so the larger of the two buffers can be kept as room for the next
  // scope.
  retiredScope_.clear();
  if (retiredScope_.capacity() > scopeRoom_.scope.capacity()) std::swap(retiredScope_, scopeRoom_.scope);
  if (scopeRoom_.scope.capacity() < scope_.size()) {
    // resize writes to every element and so touches the memory now, which reserve alone would not
    // do. clear then empties the vector but keeps the room.
    scopeRoom_.scope.resize(scope_.size(), ScopedTx(nullptr));
    scopeRoom_.scope.clear();
  }
}

LedgerListModel::Head LedgerListModel::headOf(const LedgerBlock& block) const {
  if (!account_) return headOf(block, tallyOf(block.txs));
  Head head;
  const AccountSums sums = accountSums(*account_, block.txs);
  head.inflow = sums.income + sums.transfersIn;
  head.outflow = sums.expense + sums.transfersOut;
  head.lazy = isLazy(block);
  return head;
}

LedgerListModel::Head LedgerListModel::headOf(const LedgerBlock& block, const FlowTally& tally) const {
  Head head;
  head.tally = tally;
  const std::optional<LedgerFlow> tallied = tally.flow();
  // The tally gives no answer once the sizes pass the limit; flowOf then sums the entries one by
  // one and stops at that limit.
  const LedgerFlow flow = tallied ? *tallied : flowOf(block.txs);
  head.inflow = flow.income;
  head.outflow = flow.expense;
  head.lazy = isLazy(block);
  return head;
}

bool LedgerListModel::isLazy(const LedgerBlock& block) const {
  const std::optional<std::string> located =
      locatedId_.isEmpty() ? std::nullopt : std::optional<std::string>(locatedId_.toStdString());
  return blockIsLazy(block.txs, located);
}

// Lays out each block as its head followed, if it is open, by its lines. An open block with one
// day line and two entries gives four rows, the fourth marked last. A closed block gives its head
// alone, which is then last itself.
std::vector<LedgerListModel::Row> LedgerListModel::rowsOf(const std::vector<LedgerBlock>& blocks) {
  std::vector<Row> rows;
  const std::optional<LedgerGrain> grain =
      group_ == LedgerGroup::time ? std::optional<LedgerGrain>(grain_) : std::nullopt;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const QString blockKey = q(blocks[b].key);
    const int block = static_cast<int>(b);
    rows.push_back({RowKind::head, QStringLiteral("h:") + blockKey, block, nullptr, {}, false, false});
    if (!openKeys_.contains(blockKey) || !facts_) {
      rows.back().last = true;
      continue;
    }
    for (const LedgerLine& line : blockLines(blocks[b].txs, grain)) {
      Row row{line.tx ? RowKind::tx : RowKind::day, blockKey + u'/' + q(lineKey(line)), block, line.tx,
              line.day.value_or(TimePoint{}), line.divided, false};
      rows.push_back(std::move(row));
    }
    rows.back().last = true;
  }
  // The opening balance closes an account's list by time only. It is left out during a search and
  // for someone who may not see the balance.
  const bool showOpening = account_ && canSeeBalance_ && group_ == LedgerGroup::time && !searching_ &&
                           searchText_.trimmed().isEmpty();
  if (showOpening) {
    rows.push_back({RowKind::opening, QStringLiteral("opening"), -1, nullptr, {}, false, true});
  }
  return rows;
}

// Only the rows between the unchanged start and end are removed and inserted;
// the rest are told their contents may have changed.
void LedgerListModel::applyRows(std::vector<Row> next) {
  // Opening block A in the rows A, B gives A, a1, a2, B: prefix is 1, suffix is 1, nothing is
  // removed and two rows are inserted at 1 to 2. The view so keeps its place on the rows around
  // them.
  std::size_t prefix = 0;
  const std::size_t common = std::min(rows_.size(), next.size());
  while (prefix < common && rows_[prefix].key == next[prefix].key) ++prefix;
  std::size_t suffix = 0;
  // The bound keeps the suffix out of the rows the prefix has counted, so neither middle length
  // can fall below zero.
  while (suffix < common - prefix &&
         rows_[rows_.size() - 1 - suffix].key == next[next.size() - 1 - suffix].key) {
    ++suffix;
  }
  const auto first = static_cast<int>(prefix);
  const std::size_t oldMiddle = rows_.size() - prefix - suffix;
  const std::size_t newMiddle = next.size() - prefix - suffix;
  if (oldMiddle > 0) {
    // Qt takes the last row inclusively, hence the -1, and the check above keeps an empty range
    // from being announced.
    beginRemoveRows({}, first, first + static_cast<int>(oldMiddle) - 1);
    rows_.erase(rows_.begin() + prefix, rows_.begin() + prefix + oldMiddle);
    endRemoveRows();
  }
  if (newMiddle > 0) {
    beginInsertRows({}, first, first + static_cast<int>(newMiddle) - 1);
    rows_.insert(rows_.begin() + prefix, next.begin() + prefix, next.begin() + prefix + newMiddle);
    endInsertRows();
  }
  // Rows with unchanged keys are replaced as well, since their block index and entry pointer may
  // be different now. For the same reason dataChanged covers the whole list.
  rows_ = std::move(next);
  if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
}

int LedgerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> LedgerListModel::roleNames() const {
  return {{KindRole, "kind"},       {KeyRole, "rowKey"},      {BlockKeyRole, "blockKey"},
          {ExpandedRole, "expanded"}, {LazyRole, "lazy"},      {LastRole, "last"},
          {DividedRole, "divided"},   {TxIdRole, "txId"},       {HeadRole, "head"},
          {TxRole, "tx"},             {DayTextRole, "dayText"}, {CanDeleteRole, "canDelete"},
          {FlashRole, "flash"}};
}

QVariant LedgerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const LedgerBlock* block = row.block >= 0 ? &blocks_[static_cast<std::size_t>(row.block)] : nullptr;
  switch (role) {
    case KindRole: return QString::fromLatin1(kindName(row.kind));
    case KeyRole: return row.key;
    case BlockKeyRole: return block ? q(block->key) : QString();
    case ExpandedRole: return block && openKeys_.contains(q(block->key));
    case LazyRole: return row.block >= 0 && heads_[static_cast<std::size_t>(row.block)].lazy;
    case LastRole: return row.last;
    case DividedRole: return row.divided;
    case TxIdRole: return row.tx ? q(row.tx->id) : QString();
    // With no flash id set no row flashes.
    case FlashRole: return row.tx && !flashId_.isEmpty() && q(row.tx->id) == flashId_;
    case DayTextRole: return row.kind == RowKind::day ? dayText(row.day) : QString();
    case CanDeleteRole: return row.tx && state_ && state_->members().canDeleteTx(*row.tx);
    case HeadRole: {
      // The opening row answers this role with the account's opening amount and icon, while block
      // heads give their sums and other rows nothing.
      if (row.kind == RowKind::opening && account_) {
        const AccountOpeningRow opening = resolveAccountOpening(*account_);
        return QVariantMap{{"amount", formatPlainMoney(opening.cents, locale_, currencyDecimals(opening.currency))},
                           {"iconKey", q(account_->icon)},
                           {"iconColor", QVariant::fromValue(account_->color)}};
      }
      if (row.kind != RowKind::head || !block) return {};
      return headMap(*block, heads_[static_cast<std::size_t>(row.block)]);
    }
    case TxRole: {
      if (!row.tx || !facts_) return {};
      std::optional<std::int64_t> after;
      // balances_ is filled for an account's list only; elsewhere after stays empty.
      if (const auto it = balances_.find(row.tx->id); it != balances_.end()) after = it->second;
      const AppLocalizations& texts = lookupAppLocalizations(locale_);
      const TxRowContext context{*facts_, texts, baseCurrency_, account_ ? &*account_ : nullptr, after,
                                 canSeeBalance_};
      return txRowView(*row.tx, context).toMap();
    }
    default: return {};
  }
}

// Finds the head belonging to a row inside an open block. With the rows head, day, entry, head,
// asking at 2 gives headRow 0 and nextHeadRow 3, while asking at 3 gives an empty map because that
// row is a head itself. nextHeadRow is -1 when no head follows.
QVariantMap LedgerListModel::pinAt(int at) const {
  if (at <= 0 || at >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(at)];
  if (row.kind == RowKind::head || row.block < 0) return {};
  const LedgerBlock& block = blocks_[static_cast<std::size_t>(row.block)];
  if (!openKeys_.contains(q(block.key))) return {};
  int headRow = at;
  while (headRow > 0 && rows_[static_cast<std::size_t>(headRow)].kind != RowKind::head) --headRow;
  int nextHeadRow = at + 1;
  while (nextHeadRow < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(nextHeadRow)].kind != RowKind::head) {
    ++nextHeadRow;
  }
  if (nextHeadRow >= static_cast<int>(rows_.size())) nextHeadRow = -1;
  return QVariantMap{{"blockKey", q(block.key)},
                     {"head", headMap(block, heads_[static_cast<std::size_t>(row.block)])},
                     {"headRow", headRow},
                     {"nextHeadRow", nextHeadRow}};
}

QVariantMap LedgerListModel::headMap(const LedgerBlock& block, const Head& head) const {
  // Only a block with a start has a period to name. Others are marked named and go by their own
  // title.
  const std::optional<LedgerGrain> grain =
      block.start ? std::optional<LedgerGrain>(grain_) : std::nullopt;
  const int decimals = currencyDecimals(account_ ? account_->currency : std::string());
  const std::int64_t net = head.inflow - head.outflow;
  QVariantMap map{{"named", !grain},
                  {"title", q(block.title)},
                  {"subtitle", q(block.subtitle.value_or(""))},
                  {"income", formatPlainMoney(head.inflow, locale_, decimals)},
                  {"expense", formatPlainMoney(head.outflow, locale_, decimals)},
                  {"net", formatPlainMoney(net, locale_, decimals)},
                  {"netSign", net > 0 ? 1 : net < 0 ? -1 : 0}};
  if (grain) {
    const PeriodTitle title = periodTitle(*grain, *block.start, locale_);
    map.insert(QStringLiteral("heading"), title.heading);
    map.insert(QStringLiteral("unit"), title.unit);
    map.insert(QStringLiteral("sub"), title.sub);
  }
  return map;
}

QString LedgerListModel::dayText(TimePoint day) const {
  const std::optional<LedgerGrain> grain =
      group_ == LedgerGroup::time ? std::optional<LedgerGrain>(grain_) : std::nullopt;
  return dayHeadText(grain, day, locale_);
}

}  // namespace voma

namespace voma {

// Ends the search, opens the block that holds the entry and tells the caller what it found. The
// blocks are made without the search filter, as the entry may not be among the matches. When no
// block holds it, found stays false, but the search ends all the same.
QVariantMap LedgerListModel::prepareReveal(const QString& txId) {
  const std::string id = txId.toStdString();
  const std::vector<LedgerBlock> blocks =
      facts_ ? ledgerBlocks(listedTxs(false), group_, grain_, *facts_, ledgerTextsFor(locale_))
             : std::vector<LedgerBlock>{};
  QVariantMap plan{{"found", false}};
  for (const LedgerBlock& block : blocks) {
    const bool holds = std::any_of(block.txs.begin(), block.txs.end(), [&](const Tx* tx) { return tx->id == id; });
    if (!holds) continue;
    const QString key = q(block.key);
    plan = {{"found", true},
            {"blockKey", key},
            {"wasOpen", openKeys_.contains(key)},
            {"lazy", block.txs.size() > kEagerBlockLimit}};
    openKeys_.insert(key);
    break;
  }
  // The fields are set directly, because each setter would run a rebuild of its own; one at the
  // end serves them all.
  searching_ = false;
  locatedId_ = txId;
  flashId_.clear();
  emit settingsChanged();
  emit flashChanged();
  rebuild();
  return plan;
}

// Sees only rows that exist, so an entry in a closed block gives -1 until the block is opened, as
// prepareReveal does.
int LedgerListModel::rowOfTx(const QString& txId) const {
  const std::string id = txId.toStdString();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].tx && rows_[i].tx->id == id) return static_cast<int>(i);
  }
  return -1;
}

bool LedgerListModel::hasTx(const QString& txId) const {
  return state_ && state_->ledger().txById(txId.toStdString()).has_value();
}

// Leaves the rows alone; they follow through stateChanged when the state reports a change.
bool LedgerListModel::deleteTx(const QString& txId) {
  return state_ && state_->ledger().deleteTx(txId.toStdString());
}

}  // namespace voma
