/*
 * Checks the derived transaction ids and the rules by which a pulled settlement may stand. The
 * table starts each row from one valid settled transfer with a single fee, lets the row alter the
 * document, the writing device or the member found for it, and compares the verdict. The helpers
 * therefore have to agree with each other on ids, book, accounts and amounts, or rows would fail
 * for a reason other than the one they name.
 */
#include "domain/docs/doc_settlement.h"
#include "domain/docs/tests/doc_samples.h"

#include <gtest/gtest.h>

#include <functional>

namespace voma {
namespace {

using tests::fileNamed;
using tests::revised;

// Computed apart from the code: SHA-256 of "doc-7:fee-out", first 48 hex digits.
constexpr const char* kFeeOutId = "tx-doc-b055802b761c7487a545a1372456e2cdc3993f61a2cd3b5e";
constexpr const char* kSettlementId = "tx-doc-0a57ab62a588ec8f806724c7699748ea8d5c1584ff5c5d79";

// The expected ids are literals, so a change to the hashed text or to the number of digits kept
// fails here instead of passing on both sides.
TEST(DocSettlement, IdsDeriveFromTheDocumentId) {
  EXPECT_EQ(settlementTxId("doc-7", kFeeOutSuffix), kFeeOutId);
  EXPECT_EQ(settlementTxId("doc-7"), kSettlementId);
}

Tx settlementTx(TxType type, const std::string& account, std::optional<std::string> to) {
  Tx tx;
  tx.id = kSettlementId;
  tx.bookId = "b1";
  tx.docId = "doc-7";
  tx.type = type;
  tx.amountCents = 1000;
  tx.accountId = account;
  tx.toAccountId = std::move(to);
  return tx;
}

// The id does not depend on the amount, so feeOut(300) differs from the expected fee of 200 in its
// amount alone.
Tx feeOut(std::int64_t amount) {
  Tx fee;
  fee.id = kFeeOutId;
  fee.bookId = "b1";
  fee.docId = "doc-7";
  fee.type = TxType::expense;
  fee.amountCents = amount;
  fee.accountId = "acc-a";
  return fee;
}

// A settled transfer with a fee out of 200, as a trusted device writes it.
BookDoc settledTransfer() {
  BookDoc doc;
  doc.id = "doc-7";
  doc.bookId = "b1";
  doc.kind = BookDocKind::transfer;
  doc.status = BookDocStatus::done;
  doc.fromAccountId = "acc-a";
  doc.toAccountId = "acc-b";
  // This must equal the amount of the one fee listed below. No fee in is set, so that one fee is
  // the whole list a valid document has.
  doc.feeOutCents = 200;
  doc.settlement = settlementTx(TxType::transfer, "acc-a", "acc-b");
  doc.txId = kSettlementId;
  doc.settlementFees = {feeOut(200)};
  return doc;
}

// The book knows two owner devices, one by the recorded id and one by the live list, and a single
// member device. The lambda captures the member by value because it outlives this call; with no
// member given, "dmember" belongs to nobody.
SettlementBook bookWith(std::optional<SettlementWriter> member) {
  SettlementBook book;
  book.recordedOwnerDevice = "downer";
  book.liveOwnerDeviceIds = {"cloud-2"};
  book.writerOf = [member](const std::string& device) -> std::optional<SettlementWriter> {
    if (device == "dmember") return member;
    return std::nullopt;
  };
  return book;
}

TEST(DocSettlement, ValidSettlementTable) {
  const SettlementWriter writer{false, false, {"acc-a", "acc-b"}};
  struct Case {
    const char* name;
    std::function<void(BookDoc&)> change;
    std::optional<std::string> device;
    std::optional<SettlementWriter> member;
    bool valid;
  };
  // The rows for owner devices pass with no member at all, and the owner member passes although
  // read-only and without accounts: ownership outweighs both. An ordinary member must be able to
  // write and reach both accounts. The rows that alter the document use the recorded owner device,
  // so the writer cannot be what refuses them.
  const std::vector<Case> cases{
      {"member reaching both accounts", [](BookDoc&) {}, "dmember", writer, true},
      {"recorded owner device", [](BookDoc&) {}, "downer", std::nullopt, true},
      {"live owner device", [](BookDoc&) {}, "cloud-2", std::nullopt, true},
      {"owner member", [](BookDoc&) {}, "dmember", SettlementWriter{true, true, {}}, true},
      {"missing writer", [](BookDoc&) {}, std::nullopt, writer, false},
      {"empty writer", [](BookDoc&) {}, "", writer, false},
      {"writer of no member", [](BookDoc&) {}, "dstranger", writer, false},
      {"read-only member", [](BookDoc&) {}, "dmember", SettlementWriter{false, true, {"acc-a", "acc-b"}}, false},
      {"member without the to-account", [](BookDoc&) {}, "dmember", SettlementWriter{false, false, {"acc-a"}}, false},
      {"one fee too many", [](BookDoc& d) { d.settlementFees.push_back(feeOut(200)); }, "downer", std::nullopt, false},
      {"fee of another amount", [](BookDoc& d) { d.settlementFees = {feeOut(300)}; }, "downer", std::nullopt, false},
      {"fee with files", [](BookDoc& d) { d.settlementFees[0].files = {fileNamed("f")}; }, "downer", std::nullopt,
       false},
      {"fee missing", [](BookDoc& d) { d.settlementFees.clear(); }, "downer", std::nullopt, false},
      {"fee on a non-transfer",
       [](BookDoc& d) {
         // Kind and type change together here, whereas the last row changes the type alone.
         d.kind = BookDocKind::reimburse;
         d.settlement->type = TxType::expense;
       },
       "downer", std::nullopt, false},
      {"no settlement", [](BookDoc& d) { d.settlement.reset(); }, "downer", std::nullopt, false},
      {"settlement of another document", [](BookDoc& d) { d.settlement->docId = "doc-8"; }, "downer", std::nullopt,
       false},
      {"settlement of another book", [](BookDoc& d) { d.settlement->bookId = "b2"; }, "downer", std::nullopt, false},
      {"other paying account", [](BookDoc& d) { d.settlement->accountId = "acc-c"; }, "downer", std::nullopt, false},
      {"negative amount", [](BookDoc& d) { d.settlement->amountCents = -1; }, "downer", std::nullopt, false},
      {"wrong type", [](BookDoc& d) { d.settlement->type = TxType::expense; }, "downer", std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh document because its change works in place and would otherwise carry
    // over into the next row.
    BookDoc doc = settledTransfer();
    c.change(doc);
    EXPECT_EQ(validSettlement(doc, "b1", c.device, bookWith(c.member)), c.valid) << c.name;
  }
}

}  // namespace
}  // namespace voma
