#pragma once
// The entry sheet's balance preview: what the book's visible accounts are worth
// in its base currency, and how the entry being typed would change that worth.
// The balances come from one pass over the book's entries, kept until the state
// next changes; a key press only values the one to four accounts it touches.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/tx.h"

namespace voma {

// The entry as the form holds it, once the sheet found it worth previewing.
struct AssetDraft {
  TxType type = TxType::expense;
  std::int64_t amountUnits = 0;  // in the from account's minor units
  std::string fromId;
  std::optional<std::string> toId;  // transfers only
  std::optional<std::int64_t> incomingUnits;  // a pair between currencies; −1 when not typed
  bool newTransferFees = false;  // a new transfer with the Fee chip on
  std::int64_t feeOutUnits = 0;  // in the from account's units
  std::int64_t feeInUnits = 0;   // in the to account's units
};

class AssetPreview {
 public:
  // Base-currency units for one unit of a currency; none when there is no rate.
  using Quote = std::function<std::optional<double>(const std::string& currency)>;

  void invalidate() { dirty_ = true; }
  // Built for another book, or for another edited entry (the sheet may be read
  // before it knows which entry it edits).
  bool needsBuild(const std::string& bookId, const std::optional<std::string>& editedId) const {
    return dirty_ || bookId != bookId_ || editedId != editedId_;
  }
  // The full pass: the accounts (in order), the book's entries among all, and the
  // entry being edited (its stored version is kept to be taken out again).
  void build(const std::string& bookId, const std::vector<Account>& accounts, const std::vector<Tx>& transactions,
             const std::optional<std::string>& editedId, std::string baseCurrency, Quote quote);

  // The visible worth in base units; none when an account has no rate.
  std::optional<std::int64_t> total() const { return total_; }
  std::optional<std::int64_t> balanceOf(const std::string& accountId) const;
  // How the draft changes the worth, in base units; 0 when it cannot be valued.
  std::int64_t draftChange(const std::optional<AssetDraft>& draft) const;

 private:
  struct Slot {
    Account account;
    std::int64_t balance = 0;
    std::optional<std::int64_t> baseValue;
  };
  using Changes = std::vector<std::pair<std::size_t, std::int64_t>>;
  std::optional<std::int64_t> inBase(const Account& account, std::int64_t units) const;
  const Slot* slotOf(const std::optional<std::string>& id) const;
  void apply(const Tx& tx, int sign, Changes& changes) const;

  bool dirty_ = true;
  std::string bookId_;
  std::string base_;
  Quote quote_;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::size_t> index_;
  std::optional<std::string> editedId_;
  std::optional<Tx> editedTx_;
  std::optional<std::int64_t> total_;
};

}  // namespace voma
