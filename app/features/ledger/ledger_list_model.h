#pragma once
// The ledger page's list: the open book's entries (or one account's) that the
// search finds, grouped into blocks, flattened into the rows the view shows —
// one head per block, and for each open block its day heads and entry rows.
// It rebuilds on every change of the state and of its own settings, except that
// a few posted, edited or deleted entries of the whole book are followed into its
// scope and its blocks by time; and it hands the view only the rows that changed,
// so that a change costs what it touches.
#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/ledger/ledger_grouping.h"
#include "domain/ledger/ledger_lines.h"
#include "domain/ledger/ledger_sums.h"
#include "domain/names/search_list.h"
#include "domain/records/account.h"
#include "features/ledger/ledger_scope.h"

namespace voma {

class AppState;
class StateLedgerFacts;
class FlowTally;

class LedgerListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString accountId READ accountId WRITE setAccountId NOTIFY settingsChanged)
  Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY settingsChanged)
  Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY settingsChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY settingsChanged)
  // LedgerGrain and LedgerGroup in their declared order.
  Q_PROPERTY(int grain READ grain NOTIFY settingsChanged)
  Q_PROPERTY(int group READ group NOTIFY settingsChanged)
  Q_PROPERTY(QString locatedId READ locatedId WRITE setLocatedId NOTIFY settingsChanged)
  Q_PROPERTY(QString flashId READ flashId WRITE setFlashId NOTIFY flashChanged)

  Q_PROPERTY(bool accountFound READ accountFound NOTIFY summaryChanged)
  Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY summaryChanged)
  Q_PROPERTY(QString accountCurrency READ accountCurrency NOTIFY summaryChanged)
  Q_PROPERTY(QString baseCurrency READ baseCurrency NOTIFY summaryChanged)
  Q_PROPERTY(bool canSeeBalance READ canSeeBalance NOTIFY summaryChanged)
  Q_PROPERTY(bool restrictedView READ restrictedView NOTIFY summaryChanged)
  // The whole book: the listed flow. One account: its sums and balance.
  Q_PROPERTY(qint64 income READ income NOTIFY summaryChanged)
  Q_PROPERTY(qint64 expense READ expense NOTIFY summaryChanged)
  Q_PROPERTY(qint64 balance READ balance NOTIFY summaryChanged)
  Q_PROPERTY(int blockCount READ blockCount NOTIFY summaryChanged)
  Q_PROPERTY(bool scopeEmpty READ scopeEmpty NOTIFY summaryChanged)

 public:
  enum Role {
    KindRole = Qt::UserRole + 1,  // "head", "day", "tx", "opening"
    KeyRole,
    BlockKeyRole,
    ExpandedRole,
    LazyRole,
    LastRole,     // the card of the block ends below this row
    DividedRole,
    TxIdRole,
    HeadRole,     // a head's texts and sums
    TxRole,       // an entry row's texts
    DayTextRole,
    CanDeleteRole,
    FlashRole,
  };
  Q_ENUM(Role)

  explicit LedgerListModel(QObject* parent = nullptr);
  ~LedgerListModel() override;

  // Tests and tools give the state directly; otherwise the screens' one state.
  void setState(AppState* state);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString accountId() const { return accountId_; }
  void setAccountId(const QString& id);
  QString locale() const { return locale_; }
  void setLocale(const QString& locale);
  bool searching() const { return searching_; }
  void setSearching(bool on);
  QString searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  int grain() const { return static_cast<int>(grain_); }
  int group() const { return static_cast<int>(group_); }
  QString locatedId() const { return locatedId_; }
  void setLocatedId(const QString& id);
  QString flashId() const { return flashId_; }
  void setFlashId(const QString& id);

  bool accountFound() const { return account_.has_value(); }
  QString accountTitle() const { return accountTitle_; }
  QString accountCurrency() const;
  QString baseCurrency() const { return baseCurrency_; }
  bool canSeeBalance() const { return canSeeBalance_; }
  bool restrictedView() const { return restrictedView_; }
  qint64 income() const { return income_; }
  qint64 expense() const { return expense_; }
  qint64 balance() const { return balance_; }
  int blockCount() const { return static_cast<int>(blocks_.size()); }
  bool scopeEmpty() const { return scope_.empty(); }

  // A grouping other than the current one empties the open blocks and opens the first.
  Q_INVOKABLE void useGroup(int group);
  // A grain switches to time grouping unless it already is that grain.
  Q_INVOKABLE void useGrain(int grain);
  Q_INVOKABLE void toggleBlock(const QString& key);
  Q_INVOKABLE bool isOpen(const QString& key) const { return openKeys_.contains(key); }
  // Prepares showing an entry: the search stops applying, its block opens.
  // Gives { found, blockKey, wasOpen, lazy }.
  Q_INVOKABLE QVariantMap prepareReveal(const QString& txId);
  // The row of an entry, -1 when it has none (its block closed, or not listed).
  Q_INVOKABLE int rowOfTx(const QString& txId) const;
  // The head to pin at the top of the list while the row is the topmost in view:
  // {blockKey, head, headRow, nextHeadRow (-1 for none)} when the row lies inside
  // an open block below its own head; an empty map otherwise.
  Q_INVOKABLE QVariantMap pinAt(int row) const;
  Q_INVOKABLE bool deleteTx(const QString& txId);
  Q_INVOKABLE bool hasTx(const QString& txId) const;

 signals:
  void settingsChanged();
  void flashChanged();
  void summaryChanged();

 private:
  struct Row;
  struct Head;
  void stateChanged();
  void rebuild();
  void rebuildScope();
  // After a few posted, edited or deleted entries of the whole book, the scope
  // follows them rather than being built again from every entry; false when it
  // cannot, and the scope must be built again.
  bool followScope(std::vector<ScopeStep>& steps);
  // With the entries grouped by time and no search applied, the blocks and their
  // heads follow what the scope did; false when they must be made again.
  bool followBlocks(const std::vector<ScopeStep>& steps);
  bool searchApplies() const;
  std::optional<LedgerFlow> flowOfBlocks() const;
  void useListedFlow(const LedgerFlow& flow);
  void showBlocks();
  void keepRoomForNextScope();
  void readSettingsOfState(const AppState& state);
  void keepSearchedLines();
  void markScope(const AppState& state);
  // The listed entries, in a list kept between rebuilds with its room.
  const std::vector<const ScopedTx*>& listedEntries(bool applySearch);
  std::vector<const Tx*> listedTxs(bool applySearch);
  static std::vector<const Tx*> txsOf(const std::vector<const ScopedTx*>& listed);
  // The searched lines of every entry of the scope, reusing those of unchanged entries.
  std::vector<LedgerLinesList::Lowered> searchedLinesOfScope();
  std::vector<Row> rowsOf(const std::vector<LedgerBlock>& blocks);
  // Heads the whole book's blocks by time from the flows kept in the scope; leaves
  // the heads empty when the blocks do not take the listed entries in turn.
  void headTimeBlocks(const std::vector<const ScopedTx*>& listed);
  Head headOf(const LedgerBlock& block) const;
  Head headOf(const LedgerBlock& block, const FlowTally& tally) const;
  bool isLazy(const LedgerBlock& block) const;
  void applyRows(std::vector<Row> next);
  QVariantMap headMap(const LedgerBlock& block, const Head& head) const;
  QString dayText(TimePoint day) const;

  QPointer<AppState> state_;
  QMetaObject::Connection stateConnection_;
  QString accountId_;
  QString locale_ = QStringLiteral("en");
  bool searching_ = false;
  QString searchText_;
  LedgerGrain grain_ = LedgerGrain::month;
  LedgerGroup group_ = LedgerGroup::time;
  QSet<QString> openKeys_;
  bool openFirst_ = true;
  QString locatedId_;
  QString flashId_;

  // The scope (entries of the book or the account the member may see, newest
  // first) is renewed at each state change; rows point into its entries.
  LedgerScope scope_;
  LedgerScope retiredScope_;
  // Working lists kept with their room between rebuilds, which then take no fresh
  // memory (see ScopeRoom).
  ScopeRoom scopeRoom_;
  std::vector<const ScopedTx*> listedRoom_;
  std::vector<DatedTx> datedRoom_;
  // The notification and the book the scope was last brought up to date at, and
  // the number of entries the state then held.
  struct ScopeMark {
    std::uint64_t notified = 0;
    std::string bookId;
    std::size_t txCount = 0;
  };
  std::optional<ScopeMark> scopeMark_;
  std::unique_ptr<StateLedgerFacts> facts_;
  std::optional<LedgerLinesList> search_;  // made when a search first needs it
  // The searched lines of the last search and the scope they were made for, kept
  // across changes while the names they are made of stay the same, so that the
  // first keystroke after a change prepares only the entries that changed. Holding
  // the entries keeps their addresses from being reused.
  std::vector<std::shared_ptr<const Tx>> searchedScope_;
  std::vector<LedgerLinesList::Lowered> searchedLines_;
  std::string searchedFactsKey_;
  std::vector<LedgerBlock> blocks_;
  std::vector<Head> heads_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, std::int64_t> balances_;
  std::optional<Account> account_;
  QString accountTitle_;
  QString baseCurrency_ = QStringLiteral("CNY");
  bool canSeeBalance_ = false;
  bool restrictedView_ = false;
  qint64 income_ = 0;
  qint64 expense_ = 0;
  qint64 balance_ = 0;
};

}  // namespace voma
