#pragma once
// The set-up of a book: its accounts, categories and merchants, its exchange
// rates with the fetch from the rate service, the kinds of entry it offers and the
// approval route of each document kind. Changes act on the open book (the routes
// and features on the book named), need the manage right and are refused silently
// without it; each one leaves a change record, writes the book and queues it for
// sync. The rate service's status is this device's, kept in the preferences.
#include <QObject>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/money/fx.h"
#include "state/pending.h"
#include "state/state_core.h"

namespace voma {

struct CategoryAddOptions {
  bool isParent = false;
  bool notify = true;  // false: the caller notifies once it has done more
  std::optional<std::string> parentId;
};

class BookSetup : public QObject {
  Q_OBJECT

 public:
  BookSetup(StateCore& core, const BookRights& rights);
  ~BookSetup() override;

  // --- accounts -------------------------------------------------------------
  void addAccount(const std::string& currency, std::optional<std::string> icon, std::optional<std::string> merchantId,
                  const std::string& name, std::int64_t openingCents, AccountType type);
  void updateAccount(const std::string& currency, bool hidden, const std::string& icon, const std::string& accountId,
                     const std::string& name);
  bool deleteAccount(const std::string& accountId);
  QCoro::Task<> reorderAccounts(std::vector<std::string> ids, int from, int to);
  // Groups are merchant ids; none is the group of accounts without merchant.
  QCoro::Task<> reorderMerchantGroups(AccountType type, std::vector<std::optional<std::string>> groups, int from,
                                      int to);
  bool hasAccountName(const std::optional<std::string>& merchantId, const std::string& name, AccountType type,
                      const std::optional<std::string>& exceptId = std::nullopt) const;
  bool accountInUse(const std::string& accountId) const;
  // (documents not voided, transactions) of the open book that use the account.
  std::pair<int, int> accountDeletionUsage(const std::string& accountId) const;
  bool accountHasLedger(const std::string& accountId) const;
  std::string accountTitle(const Account& account, bool withCurrency = true) const;
  std::int64_t accountBalance(const Account& account) const;
  std::optional<std::string> deletedAccountName(const std::string& accountId) const;

  // --- categories and merchants ---------------------------------------------
  QCoro::Task<std::optional<std::string>> addCategory(std::int64_t color, std::string icon, std::string name,
                                                      TxType type, CategoryAddOptions options = {});
  QCoro::Task<bool> updateCategory(std::int64_t color, std::string icon, std::string id, std::string name);
  QCoro::Task<bool> deleteCategory(std::string id);
  QCoro::Task<> reorderCategories(TxType type, int from, int to, std::optional<std::string> parentId);
  // Puts a level-2 category under a level-1 category of its type, last in that
  // group. A level-1 category never moves: the tree has two levels. False when
  // refused (no manage right, no such category or group, another type).
  QCoro::Task<bool> moveCategory(std::string id, std::string groupId);
  QCoro::Task<std::optional<std::string>> ensureTransferFeeCategory(std::string childName,
                                                                    std::set<std::string> childNames,
                                                                    std::string parentName,
                                                                    std::set<std::string> parentNames);
  bool categoryHasChildren(const std::string& id) const;
  bool categoryHasEntries(const std::string& id) const;
  std::optional<Merchant> addMerchant(const std::string& name, const std::string& icon = "shop");
  bool updateMerchant(const std::string& icon, const std::string& id, const std::string& name);
  bool deleteMerchant(const std::string& id);
  bool merchantInUse(const std::string& id) const;

  // --- exchange rates -------------------------------------------------------
  // The fetch status is the device's, not the book's: "ok", "error" or empty.
  std::string fxStatus;
  std::int64_t fxUpdatedAt = 0;  // the service's last update, unix seconds
  std::optional<FxFailure> fxFailure;
  void setManualFx(const std::string& code, double rate);
  void clearManualFx(const std::string& code);
  QCoro::Task<bool> useFxProvider();
  void useFxSnapshot();
  QCoro::Task<bool> refreshFx();
  QCoro::Task<> maybeRefreshFx();
  QCoro::Task<> loadFxProviderStatus();
  // The user's key of the rate service, kept only in the secure store; a blank
  // key counts as none. Storing trims it; a blank one is not stored.
  QCoro::Task<std::optional<QString>> fxApiKey();
  QCoro::Task<bool> storeFxApiKey(QString key);
  // The one request to the rate service; tests put a fake here.
  using FxFetcher = std::function<QCoro::Task<FxFetchOutcome>(QString apiKey)>;
  void setFxFetcher(FxFetcher fetcher);

  // --- features and approval routes -----------------------------------------
  bool canApplyDocs() const;
  bool canApplyCorp() const;
  bool corpPaymentOn(const std::string& bookId) const;
  std::vector<DocStep> pipelineSteps(const std::string& bookId, BookDocKind kind) const;
  std::vector<DocStep> corpSteps(const std::string& bookId) const;
  std::vector<DocStep> docLiveSteps(const BookDoc& doc) const;
  // Each answers false when it refused the change (the book is not managed here),
  // true when it kept it or nothing changed.
  QCoro::Task<bool> setBookFeatures(std::string bookId, BookFeatures features);
  QCoro::Task<bool> setPipelineSteps(std::string bookId, BookDocKind kind, std::vector<DocStep> steps);
  QCoro::Task<bool> setCorpPayment(std::string bookId, std::optional<bool> on,
                                   std::optional<std::vector<DocStep>> steps);

 private:
  const std::string& openBookId_() const { return core_.rows().currentBookId; }
  bool managesOpenBook_() const { return rights_.managesBook(openBookId_()); }
  // After a change of categories: notify (unless told not to), write, queue the header, push.
  void categoriesChanged_(const std::string& bookId, bool notify = true);
  bool accountCurrencyLocked_(const std::string& accountId) const;
  BookFx fxOf_(const std::string& bookId) const;
  void setBookFx_(const std::string& bookId, const BookFx& fx);
  bool fxBookStillCurrent_(const std::string& bookId, std::int64_t providerAt) const;
  QCoro::Task<bool> refreshFxBook_(std::string bookId);
  void forgetFxStatus_();
  std::optional<DocPipeline> pipelineOf_(const std::string& bookId, BookDocKind kind) const;
  std::optional<DocPipeline> lastPipelineOf_(const std::string& bookId, BookDocKind kind) const;

  StateCore& core_;
  const BookRights& rights_;
  struct FxInFlight {
    std::int64_t providerAt = 0;
    std::uint64_t serial = 0;
    std::shared_ptr<bool> result;
    Pending done;
  };
  std::map<std::string, FxInFlight> fxInFlight_;
  std::uint64_t fxFetchSerial_ = 0;
  FxFetcher fxFetcher_;
  // Every coroutine here watches this before its first co_await and checks it after each.
  Lifetime lifetime_;
};

}  // namespace voma
