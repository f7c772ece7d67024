#pragma once
// A transaction: one expense, income or transfer of a book's ledger, and the
// references to its attachment files.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/clock.h"
#include "domain/common/json_fwd.h"
#include "domain/records/op_record.h"

namespace voma {

enum class TxType { expense, income, transfer };
inline constexpr std::array<std::string_view, 3> kTxTypeNames{"expense", "income", "transfer"};
std::string_view txTypeName(TxType type);

struct TxFile {
  std::string id;
  std::string name;
  std::int64_t size = 0;
  std::string mime = "application/octet-stream";

  static TxFile fromJson(const Json& obj);
  Json toJson() const;
  bool operator==(const TxFile&) const = default;
};

// Replacements for Tx::copyWith; a field left empty keeps its value. A clear flag
// makes its field absent and wins over a value given for the same field.
struct TxChanges {
  std::optional<TxType> type;
  std::optional<std::int64_t> amountCents;
  std::optional<std::string> currency;
  std::optional<std::int64_t> baseCents;
  std::optional<double> baseRate;
  std::optional<std::string> baseCurrency;
  std::optional<std::int64_t> baseEstimatedAt;
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> toAmountCents;
  std::optional<std::string> categoryId;
  std::optional<std::string> memberId;
  std::optional<TimePoint> happenedAt;
  std::optional<std::string> note;
  std::optional<std::vector<TxFile>> files;
  std::optional<std::vector<OpRecord>> records;
  std::optional<std::int64_t> changedAt;
  bool clearToAccount = false;
  bool clearToAmount = false;
  bool clearCategory = false;
};

struct Tx {
  std::string id;
  std::string bookId;
  TxType type = TxType::expense;
  std::int64_t amountCents = 0;  // for a transfer, what leaves accountId
  std::string currency = "CNY";
  std::int64_t baseCents = 0;
  std::optional<double> baseRate;
  std::optional<std::string> baseCurrency;
  std::optional<std::int64_t> baseEstimatedAt;
  std::string accountId;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> toAmountCents;
  std::optional<std::string> categoryId;
  std::string memberId;
  TimePoint happenedAt{};
  std::string note;
  bool hiddenCounterparty = false;
  std::optional<std::string> docId;
  std::vector<TxFile> files;
  std::vector<OpRecord> records;  // the entry's own change history, oldest first
  std::int64_t at = 0;            // sync stamp

  bool operator==(const Tx&) const = default;
  static Tx fromJson(const Json& obj);
  Json toJson() const;
  Tx copyWith(const TxChanges& changes) const;
  // Equal in everything but the sync stamp (times compared to the millisecond,
  // change records by id only).
  bool sameContent(const Tx& other) const;
};

// Newest first: negative when a is newer than b, zero for equal times.
int txByTime(const Tx& a, const Tx& b);
// Sorts newest first; entries with equal times keep their order.
void sortByTime(std::vector<Tx>& transactions);

}  // namespace voma
