#pragma once
// The transactions a settled document posts: their ids derived from the
// document's id (so two devices that settle the same document post the same
// entries), the fee parts of a transfer, and whether a settlement written by
// another device may stand.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"

namespace voma {

inline constexpr const char* kFeeOutSuffix = ":fee-out";
inline constexpr const char* kFeeInSuffix = ":fee-in";

// "tx-doc-" and the first 48 hex digits of SHA-256 of the document id and suffix.
std::string settlementTxId(const std::string& docId, const std::string& suffix = {});

struct SettlementFeePart {
  std::optional<std::string> account;
  std::int64_t amount = 0;
  std::string suffix;
};
// The paying account's fee out, then the receiving account's fee in; parts of 0 left out.
std::vector<SettlementFeePart> settlementFeeParts(const std::optional<std::string>& paying,
                                                  const std::optional<std::string>& receiving,
                                                  std::int64_t feeOutCents, std::int64_t feeInCents);

// What the book says of the member who wrote a settlement.
struct SettlementWriter {
  bool owner = false;
  bool readOnly = false;                // the member's groups give the book only "read"
  std::vector<std::string> accountIds;  // the accounts the member reaches
};

// What a pulled settlement is checked against.
struct SettlementBook {
  std::optional<std::string> recordedOwnerDevice;  // the device id that ends the book id
  std::vector<std::string> liveOwnerDeviceIds;     // cloud ids of owner devices neither revoked nor dropped
  // The member whose id is the device id or who owns that device; none when nobody.
  std::function<std::optional<SettlementWriter>(const std::string& deviceId)> writerOf;
};

// Whether the settlement inside a pulled done document may stand: its transactions
// match the document and their derived ids, and its writer may post them.
bool validSettlement(const BookDoc& doc, const std::string& bookId, const std::optional<std::string>& writerDeviceId,
                     const SettlementBook& book);

}  // namespace voma
