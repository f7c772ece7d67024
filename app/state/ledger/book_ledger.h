#pragma once
// The ledger of the open book: posting an expense, an income or a transfer (or
// handing it to approval), editing and deleting entries, the later rate backfill,
// and the entries' attachment files. Every change is in memory when the operation
// answers; the entry's vault row, the outbox and the push follow in the background,
// and a row whose write failed is written again before the next and at every flush.
#include <QObject>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/tx.h"
#include "state/pending.h"
#include "state/ledger/tx_change_log.h"
#include "state/state_core.h"
#include "state/tx_places.h"

namespace voma {

class BookMembers;

// The answer of posting an entry.
enum class PostTxResult { posted, pending, denied };

// The named arguments of posting. The fees reach only a document of the approval
// route: a transfer posted at once carries none.
struct TxExtras {
  std::optional<std::string> feeCategoryId;
  std::int64_t feeInCents = 0;
  std::int64_t feeOutCents = 0;
  std::vector<TxFile> files;
  std::optional<std::string> memberId;
  std::string note;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> toAmountCents;
};

// An edited entry as the entry sheet hands it over.
struct TxEdit {
  std::string id;
  std::string accountId;
  std::int64_t amountCents = 0;
  std::optional<std::string> categoryId;
  bool noIncoming = false;  // the incoming field was left empty
  std::vector<TxFile> files;
  TimePoint happenedAt{};
  std::optional<std::string> memberId;  // none keeps the old one
  std::string note;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> toAmountCents;  // as typed
  TxType type = TxType::expense;
};

// An edit that changes nothing of the entry, for callers that change one field.
inline TxEdit unchangedEditOf(const Tx& tx) {
  TxEdit edit;
  edit.id = tx.id;
  edit.accountId = tx.accountId;
  edit.amountCents = tx.amountCents;
  edit.categoryId = tx.categoryId;
  edit.noIncoming = !tx.toAmountCents;
  edit.files = tx.files;
  edit.happenedAt = tx.happenedAt;
  edit.note = tx.note;
  edit.toAccountId = tx.toAccountId;
  edit.toAmountCents = tx.toAmountCents;
  edit.type = tx.type;
  return edit;
}

class BookLedger : public QObject {
  Q_OBJECT

 public:
  friend struct AppStateTestAccess;  // tests count the whole reads of the entries' places

  BookLedger(StateCore& core, LedgerHost& host, const BookMembers& members);
  ~BookLedger() override;

  // --- look-ups -------------------------------------------------------------
  // The open book's entry with the id.
  std::optional<Tx> txById(const std::string& id) const;
  // The book's entries this member may see, newest first.
  std::vector<Tx> bookTx(const std::string& bookId) const;
  // Where the entries sit, made aside for the list of entries just taken whole:
  // the first look-up by id then reads no list.
  void adoptPlaces(TxPlaces places) { places_ = std::move(places); }
  // The latest posted, edited and deleted entries, for screens that follow them.
  const TxChangeLog& changeLog() const { return changeLog_; }
  TxChangeLog& changeLog() { return changeLog_; }

  // --- posting --------------------------------------------------------------
  // The answer is known before anything is written; the vault, the outbox and
  // the push follow in the background.
  PostTxResult addTx(const std::string& accountId, std::int64_t amountCents,
                     const std::optional<std::string>& categoryId, TimePoint happenedAt, TxType type,
                     const TxExtras& extras = {});
  // What the entry sheet asks before it saves.
  bool canCompose(TxType type) const;
  bool txNeedsApproval(TxType type) const;
  bool approvalBlockedByCrypto(TxType type, const std::string& accountId,
                               const std::optional<std::string>& toAccountId) const;
  // An amount in the open book's base currency, and a transfer's incoming amount.
  std::int64_t baseCents(std::int64_t amountCents, const std::string& currency) const;
  std::optional<std::int64_t> incomingFor(std::int64_t amountCents, const std::string& fromCurrency,
                                          const std::optional<std::string>& toCurrency,
                                          std::optional<std::int64_t> typedCents) const;
  // Builds an entry of the open book and appends it. A document's settlement
  // passes the document id and posts in memory only (`persist` false): it commits
  // its entries itself. None when the accounts do not allow it.
  std::optional<Tx> postTx(const std::string& accountId, std::int64_t amountCents,
                           const std::optional<std::string>& categoryId, const std::optional<std::string>& docId,
                           TimePoint happenedAt, TxType type, const TxExtras& extras, bool persist = true,
                           const std::string& settlementPart = {});

  // --- editing and deleting -------------------------------------------------
  // False means nothing changed.
  bool updateTx(const TxEdit& edit);
  bool deleteTx(const std::string& id);
  std::optional<std::string> txChangeText(const Tx& before, const Tx& after) const;
  // Gives the book's foreign-currency expenses and incomes without a rate their
  // base amount and rate, and commits each one.
  QCoro::Task<> backfillIncomeExpenseFx(std::string bookId);

  // --- attachment files -----------------------------------------------------
  // Vault rows of kind "attach", plain copies in this user's private temporary folder.
  QCoro::Task<std::optional<TxFile>> saveTxFile(std::string bookId, Bytes bytes, std::string mime,
                                                std::string name);
  // The stored bytes, else a cloud book's download, which is then stored.
  QCoro::Task<std::optional<Bytes>> readTxFileBytes(std::string bookId, std::string fileId,
                                                    std::optional<TxFile> meta = std::nullopt,
                                                    std::function<void()> onDownload = {});
  // Only what the vault holds; uploads and their checks read this.
  QCoro::Task<std::optional<Bytes>> localTxFileBytes(std::string bookId, std::string fileId);
  QCoro::Task<> dropTxFiles(std::string bookId, std::vector<TxFile> files);
  // The same in the background; the next flush waits for it.
  void dropTxFilesSoon(std::string bookId, std::vector<TxFile> files);
  QCoro::Task<std::optional<std::filesystem::path>> materializeTxFile(std::string bookId, TxFile file);
  QCoro::Task<> releaseViewedFiles();
  QCoro::Task<> deleteOpenedFiles(std::string bookId);

  // Writes again the rows whose write failed; every flush of the state begins with it.
  void retryUnwrittenTxs();

 private:
  using TxTail = std::function<QCoro::Task<>()>;
  // The open book's account with the id when this member's rights cover it.
  std::optional<Account> visibleAccount_(const std::string& accountId) const;
  std::string openBaseCurrency_() const;
  bool isCloudBook_(const std::string& bookId) const;
  bool docAccountsAllowed_(const std::string& accountId, const std::optional<std::string>& toAccountId) const;
  std::string accountName_(const std::optional<std::string>& accountId) const;
  std::string categoryName_(const std::optional<std::string>& categoryId) const;
  // Queues the entry's sync key, writes the outbox and pushes the book at once.
  QCoro::Task<> queueAndPush_(LifeWatch alive, std::string bookId, std::string key);
  QCoro::Task<> commitPostedTx_(Tx tx);
  QCoro::Task<> commitUpdatedTx_(Tx after, std::vector<TxFile> removed, Tx before);
  QCoro::Task<> commitDeletedTx_(Tx tx, std::vector<OpRecord> records);
  // Writes the row (or its removal), then runs what the commit still has to do;
  // a failed write keeps both for the next write.
  QCoro::Task<bool> commitTxRow_(Tx tx, bool gone, std::vector<TxTail> tails);
  const Bytes* fileKey_(const std::string& bookId);
  QCoro::Task<bool> writeAttach_(std::string bookId, Bytes bytes, std::string fileId, std::string mime,
                                 std::string name);
  Pending startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work);

  StateCore& core_;
  LedgerHost& host_;
  const BookMembers& members_;
  mutable TxPlaces places_;  // where the entries sit, for finding one without a pass
  TxChangeLog changeLog_;
  // Rows of posted, edited or deleted entries whose write failed, by book and id,
  // with what their commits still had to do; written again before the next.
  struct UnwrittenTx {
    Tx tx;
    bool gone = false;
    std::vector<TxTail> tails;
  };
  std::map<std::pair<std::string, std::string>, UnwrittenTx> unwrittenTxs_;
  // Every coroutine here watches this before its first co_await and checks it after each.
  Lifetime lifetime_;
};

}  // namespace voma
