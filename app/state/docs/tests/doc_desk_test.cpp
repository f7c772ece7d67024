// Submitting, moving and settling approval documents through the state.
#include "domain/docs/doc_settlement.h"
#include "domain/docs/tests/doc_samples.h"
#include "domain/common/json.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_submission.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Drives the approval desk on book b1 with a real state behind it. Documents come in either
// through submitDoc, which applies the submission rules, or through keep, which places them at any
// step without those rules.
class DocDeskTest : public LedgerFixture {
 protected:
  // An owner of b1 with every document kind switched on and a saved payee "p1".
  AppState& ownerBook(BookMode mode = BookMode::local) {
    AppState& s = withBook(mode);
    asOwner();
    BookFeatures features;
    // Every kind is on, so a refusal in a test comes from the submission or the member and not
    // from a kind that is switched off.
    features.reimburse = features.advance = features.collect = features.payment = true;
    access().features()["b1"] = features;
    ReimbursePayee payee;
    payee.id = "p1";
    payee.name = "Li Lei";
    s.reimbursePayees = {payee};
    return s;
  }

  // Complete as it stands only for kinds that need no more than a paying account, such as an
  // expense. A reimbursement also needs a payee, an advance or a transfer a receiving account.
  static DocSubmission submission(BookDocKind kind, std::int64_t amount = 700) {
    DocSubmission s;
    s.kind = kind;
    s.amountCents = amount;
    s.reason = "taxi";
    s.fromAccountId = "a-cny";
    return s;
  }

  // Keys are a prefix and an id, "doc:" for documents and "tx:" for entries.
  bool queued(const std::string& key) const {
    const std::vector<std::string> keys = outbox->outbox().queueOf("b1");
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  // The document must exist in b1, because the result is dereferenced unchecked. It returns a
  // copy, so a value taken before an action can be compared with the one after it.
  BookDoc doc(const std::string& id) { return *state->docDesk().docIn(id, "b1"); }

  // A document stored as it stands, to act on.
  void keep(const BookDoc& d) { access().docs().push_back(d); }

  // Status and step index keep their defaults, which the tests use as pending and on the first
  // step. The cashier step is therefore the current one and also the last.
  static BookDoc atCashier(const std::string& id, BookDocKind kind, std::int64_t amount) {
    BookDoc d;
    d.id = id;
    d.bookId = "b1";
    d.kind = kind;
    d.amountCents = amount;
    d.steps = {DocStep{"s-cash", DocStepType::cashier, {}}};
    d.applicantId = "someone";
    d.reason = "trip";
    return d;
  }
};

TEST_F(DocDeskTest, SubmissionRefusals) {
  AppState& s = ownerBook();
  struct Case {
    const char* name;
    std::function<void(DocSubmission&)> change;
  };
  // Each case starts from a valid expense and breaks one rule. A case that changes the kind also
  // supplies what that kind needs, apart from the point under test.
  const std::vector<Case> refused{
      {"fee out on an expense", [](DocSubmission& d) { d.feeOutCents = 1; }},
      {"fee in on a reimbursement",
       [](DocSubmission& d) {
         // The payee is given so that its absence cannot be the reason for the refusal.
         d.kind = BookDocKind::reimburse;
         d.payeeId = "p1";
         d.feeInCents = 5;
       }},
      {"negative amount", [](DocSubmission& d) { d.amountCents = -1; }},
      {"reimbursement without payee", [](DocSubmission& d) { d.kind = BookDocKind::reimburse; }},
      {"reimbursement with an unknown payee",
       [](DocSubmission& d) {
         d.kind = BookDocKind::reimburse;
         d.payeeId = "p9";
       }},
      {"advance without to-account", [](DocSubmission& d) { d.kind = BookDocKind::advance; }},
      {"payment without from-account",
       [](DocSubmission& d) {
         d.kind = BookDocKind::payment;
         d.fromAccountId.reset();
       }},
      {"corporate while the corporate route is off",
       [](DocSubmission& d) {
         // No pipeline is configured here, so the corporate route has not been switched on.
         d.kind = BookDocKind::payment;
         d.corp = true;
       }},
      {"corporate on another kind",
       [](DocSubmission& d) {
         d.kind = BookDocKind::reimburse;
         d.payeeId = "p1";
         d.corp = true;
       }},
      {"transfer to the same account",
       [](DocSubmission& d) {
         d.kind = BookDocKind::transfer;
         d.toAccountId = "a-cny";
       }},
      {"collect to the same account",
       [](DocSubmission& d) {
         d.kind = BookDocKind::collect;
         d.toAccountId = "a-cny";
       }},
  };
  for (const Case& c : refused) {
    DocSubmission d = submission(BookDocKind::expense);
    c.change(d);
    EXPECT_FALSE(s.docDesk().submitDoc(d)) << c.name;
  }
  // A refusal must leave no document behind, not merely return nothing.
  EXPECT_TRUE(access().docs().empty());

  // A member without the add right of a kind is refused that kind.
  asMember({});
  // The receiving account completes the advance, so only the missing right can refuse it.
  DocSubmission advance = submission(BookDocKind::advance);
  advance.toAccountId = "a-usd";
  EXPECT_FALSE(s.docDesk().submitDoc(advance));
}

TEST_F(DocDeskTest, SubmittedDocumentsCarryWhatWasGiven) {
  // A private book is used because the test also looks for the document in the outbox queue.
  AppState& s = ownerBook(BookMode::private_);
  DocSubmission transfer = submission(BookDocKind::transfer);
  transfer.toAccountId = "a-usd";
  transfer.feeOutCents = 200;
  transfer.feeInCents = 30;
  const std::optional<BookDoc> moved = s.docDesk().submitDoc(transfer);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->feeOutCents, 200);
  EXPECT_EQ(moved->feeInCents, 30);
  // Submitting itself counts as version 1 and leaves one event, whose note is the reason given.
  EXPECT_EQ(moved->version, 1);
  ASSERT_EQ(moved->events.size(), 1u);
  EXPECT_EQ(moved->events[0].action, "submit");
  EXPECT_EQ(moved->events[0].note, "taxi");
  EXPECT_TRUE(queued("doc:" + moved->id));

  DocSubmission reimburse = submission(BookDocKind::reimburse);
  reimburse.payeeId = "p1";
  const std::optional<BookDoc> paid = s.docDesk().submitDoc(reimburse);
  ASSERT_TRUE(paid && paid->payee);
  // The submission carries only the id p1; the name is filled in from the saved payees.
  EXPECT_EQ(paid->payee->name, "Li Lei");
  EXPECT_FALSE(paid->steps.empty());
  // The test configures no pipeline, so the default route has to end at the cashier as well.
  EXPECT_EQ(paid->steps.back().type, DocStepType::cashier);
}

TEST_F(DocDeskTest, CorporatePaymentsTakeTheCorporateRoute) {
  AppState& s = ownerBook();
  DocPipeline payment;
  payment.bookId = "b1";
  payment.kind = BookDocKind::payment;
  // Only the switch is set and no steps are listed, so the route has to supply its own corporate
  // steps.
  payment.corpOn = true;
  access().pipelines() = {payment};
  DocSubmission corp = submission(BookDocKind::payment);
  corp.corp = true;
  const std::optional<BookDoc> moved = s.docDesk().submitDoc(corp);
  ASSERT_TRUE(moved);
  // Needed before the loop, which would pass without checking anything if there were no steps.
  ASSERT_FALSE(moved->steps.empty());
  for (const DocStep& step : moved->steps) EXPECT_TRUE(step.id.starts_with("corp-")) << step.id;
  EXPECT_TRUE(docIsCorp(*moved));
}

TEST_F(DocDeskTest, RejectNeedsANoteAndGoesBackToTheApplicantFromTheFirstStep) {
  AppState& s = ownerBook();
  const BookDoc submitted = *s.docDesk().submitDoc(submission(BookDocKind::expense));
  // A note of blanks and a line break counts as empty. Comparing the whole JSON shows that the
  // refused call changed no field.
  EXPECT_FALSE(s.docDesk().rejectDoc(submitted.id, "   \n"));
  EXPECT_EQ(doc(submitted.id).toJson(), submitted.toJson());

  ASSERT_TRUE(s.docDesk().rejectDoc(submitted.id, "  receipt missing "));
  const BookDoc returned = doc(submitted.id);
  EXPECT_EQ(returned.status, BookDocStatus::returned);
  // Rejecting at step 0 moves one back to -1, where the applicant holds the document.
  EXPECT_EQ(returned.stepIndex, -1);
  EXPECT_EQ(returned.events.back().action, "reject");
  // The note is stored without its surrounding blanks.
  EXPECT_EQ(returned.events.back().note, "receipt missing");
  EXPECT_FALSE(s.docDesk().rejectDoc(submitted.id, "again"));  // only pending documents go back

  DocRevision revision = revised(900);
  // Revising a returned document starts the route again: pending, step 0, with the new amount of
  // 900.
  ASSERT_TRUE(s.docDesk().reviseDoc(submitted.id, revision));
  EXPECT_EQ(doc(submitted.id).status, BookDocStatus::pending);
  EXPECT_EQ(doc(submitted.id).stepIndex, 0);
  EXPECT_EQ(doc(submitted.id).amountCents, 900);
  // The document is returned once more, since the revision made it pending and the test voids it
  // from the returned state.
  ASSERT_TRUE(s.docDesk().rejectDoc(submitted.id, "no"));
  ASSERT_TRUE(s.docDesk().voidDoc(submitted.id));
  EXPECT_EQ(doc(submitted.id).status, BookDocStatus::voided);
  EXPECT_FALSE(s.docDesk().voidDoc(submitted.id));
}

TEST_F(DocDeskTest, StepActionsMatchTheCurrentStep) {
  AppState& s = ownerBook();
  BookDoc d = atCashier("doc-1", BookDocKind::reimburse, 700);
  // The route is owner approval at 0, preparation at 1 and cashier at 2; the approval moves the
  // index to 1 and the preparation to 2.
  d.steps = {DocStep{"own", DocStepType::ownerApprove, {}}, DocStep{"prep", DocStepType::prepare, {}},
             DocStep{"s-cash", DocStepType::cashier, {}}};
  keep(d);
  EXPECT_FALSE(s.docDesk().prepareDoc("doc-1", {}, ""));
  EXPECT_FALSE(s.docDesk().dunningDoc("doc-1", {}, ""));
  EXPECT_FALSE(s.docDesk().approveDoc("doc-missing", {}, ""));
  ASSERT_TRUE(s.docDesk().approveDoc("doc-1", {}, ""));
  // approveDoc also serves the owner's step, and the event is named after the step, not after the
  // method.
  EXPECT_EQ(doc("doc-1").events.back().action, "ownerApprove");
  // The current step is now the preparation, so a second approval is refused.
  EXPECT_FALSE(s.docDesk().approveDoc("doc-1", {}, ""));
  ASSERT_TRUE(s.docDesk().prepareDoc("doc-1", {}, "checked"));
  EXPECT_EQ(doc("doc-1").events.back().action, "prepare");
  EXPECT_EQ(doc("doc-1").stepIndex, 2);
  // Two accepted actions bring the version to 3; the refused calls in between do not raise it.
  EXPECT_EQ(doc("doc-1").version, 3);
}

TEST_F(DocDeskTest, ALegacyDocumentGainsACashierStep) {
  AppState& s = ownerBook();
  BookDoc legacy = atCashier("doc-old", BookDocKind::reimburse, 700);
  // The route ends with an approval and has no cashier. Approving that last step appends a cashier
  // step and moves to it, so one step becomes two and the index goes from 0 to 1.
  legacy.steps = {DocStep{"ap", DocStepType::approve, {}}};
  keep(legacy);
  ASSERT_TRUE(s.docDesk().approveDoc("doc-old", {}, ""));
  const BookDoc moved = doc("doc-old");
  EXPECT_EQ(moved.status, BookDocStatus::pending);  // not settled by the approval
  ASSERT_EQ(moved.steps.size(), 2u);
  EXPECT_EQ(moved.steps[1].type, DocStepType::cashier);
  EXPECT_EQ(moved.stepIndex, 1);
}

TEST_F(DocDeskTest, CashierRefusesBadPaymentsAndRemembersThePayingAccount) {
  AppState& s = ownerBook();
  s.accounts[1].hidden = true;  // a-usd
  keep(atCashier("doc-1", BookDocKind::reimburse, 700));
  std::vector<std::string> allowed;
  for (const Account& a : s.docDesk().cashierAccounts(doc("doc-1"))) allowed.push_back(a.id);
  EXPECT_EQ(allowed, (std::vector<std::string>{"a-cny", "a-eur", "a-kpw"}));  // no hidden, no BTC

  // Refused in turn are an amount of zero, the BTC account and the hidden account. The document
  // stays pending through all three.
  EXPECT_FALSE(s.docDesk().cashierDoc("doc-1", {}, "", DocPayment{"a-cny", std::nullopt, 0}));
  EXPECT_FALSE(s.docDesk().cashierDoc("doc-1", {}, "", DocPayment{"a-btc", std::nullopt, std::nullopt}));
  EXPECT_FALSE(s.docDesk().cashierDoc("doc-1", {}, "", DocPayment{"a-usd", std::nullopt, std::nullopt}));
  EXPECT_EQ(doc("doc-1").status, BookDocStatus::pending);

  ASSERT_TRUE(s.docDesk().cashierDoc("doc-1", {}, "", DocPayment{"a-eur", std::nullopt, std::nullopt}));
  EXPECT_EQ(doc("doc-1").status, BookDocStatus::done);
  keep(atCashier("doc-2", BookDocKind::reimburse, 300));
  // The account that paid doc-1 is proposed for the next document of the same kind.
  EXPECT_EQ(s.docDesk().defaultDocFromAccount(doc("doc-2")), "a-eur");
  keep(atCashier("doc-3", BookDocKind::payment, 300));
  EXPECT_EQ(s.docDesk().defaultDocFromAccount(doc("doc-3")), "a-cny");  // another kind: the first allowed

  flush();
  EXPECT_NE(pref("doc_last_from_accounts").toStdString().find("a-eur"), std::string::npos);
}

TEST_F(DocDeskTest, ABrokenRememberedAccountListIsIgnoredWhole) {
  AppState& s = ownerBook();
  keep(atCashier("doc-1", BookDocKind::reimburse, 700));
  // The key is the JSON text of an array of book, kind and member id, so it must be built the same
  // way as in the desk for the entry to be found.
  const std::string key = Json::array({"b1", "reimburse", s.members().me().id}).dump();
  auto remember = [&](const Json& stored) {
    s.preferences().setValue("doc_last_from_accounts", QString::fromStdString(stored.dump()));
    s.docDesk().loadFromPreferences(s.preferences());
    return s.docDesk().defaultDocFromAccount(doc("doc-1"));
  };
  // This case proves that the key fits, so the a-cny results below come from the damaged value and
  // not from a wrong key.
  EXPECT_EQ(remember(Json{{key, "a-eur"}}), "a-eur");
  // One value that is not a string discards the good entry beside it too, and the first allowed
  // account is proposed again.
  EXPECT_EQ(remember(Json{{key, "a-eur"}, {"other", 5}}), "a-cny");
  EXPECT_EQ(remember(Json::array({key})), "a-cny");
}

TEST_F(DocDeskTest, ReimbursementPaidAcrossCurrencies) {
  AppState& s = ownerBook();
  BookDoc d = atCashier("doc-1", BookDocKind::reimburse, 700);
  d.toAccountId = "a-eur";  // a reimbursement settles without a receiving account
  keep(d);
  // The third value is what leaves the paying account: 5000 from a-usd settles a document of 700.
  // The settlement keeps 5000 as its amount and 700 as its to-amount.
  ASSERT_TRUE(s.docDesk().cashierDoc("doc-1", {}, "", DocPayment{"a-usd", std::nullopt, 5000}));
  const BookDoc done = doc("doc-1");
  ASSERT_TRUE(done.settlement);
  EXPECT_EQ(done.settlement->type, TxType::expense);
  EXPECT_EQ(done.settlement->amountCents, 5000);
  EXPECT_EQ(done.settlement->toAmountCents, 700);
  EXPECT_EQ(done.settlement->accountId, "a-usd");
  // The receiving account set above is dropped on settling.
  EXPECT_EQ(done.toAccountId, std::nullopt);
  EXPECT_EQ(done.fromAccountId, "a-usd");
  // One past the only step, which is at index 0.
  EXPECT_EQ(done.stepIndex, 1);
  // The document has no files to wait for, unlike the transfer used further down.
  EXPECT_TRUE(done.filesReady);
}

// A transfer that takes 1000 from a-cny and brings 140 to a-usd, with a fee of 200 on the paying
// side. Each call builds equal values, so the tests can pass one copy in and compare the stored
// document with another.
BookDoc transferWithFee() {
  BookDoc d;
  d.id = "doc-7";
  d.bookId = "b1";
  d.kind = BookDocKind::transfer;
  d.status = BookDocStatus::pending;
  d.stepIndex = 1;
  d.amountCents = 1000;
  d.fromAccountId = "a-cny";
  d.toAccountId = "a-usd";
  d.toAmountCents = 140;
  d.feeOutCents = 200;
  d.applicantId = "m-applicant";
  d.files = {fileNamed("f-1")};
  return d;
}

// SHA-256 of "doc-7:fee-out", its first 48 hex digits, computed apart from the code.
constexpr const char* kFeeOutId = "tx-doc-b055802b761c7487a545a1372456e2cdc3993f61a2cd3b5e";

TEST_F(DocDeskTest, SettlementPostsDerivedIdsInOneWrite) {
  AppState& s = ownerBook(BookMode::private_);
  keep(transferWithFee());
  ASSERT_TRUE(s.docDesk().settleDoc(transferWithFee()));
  const BookDoc done = doc("doc-7");
  EXPECT_EQ(done.status, BookDocStatus::done);
  ASSERT_TRUE(done.settlement);
  // The entry's id is derived from the document's id, which is what makes settling twice harmless
  // to the entry count.
  EXPECT_EQ(done.txId, settlementTxId("doc-7"));
  ASSERT_EQ(done.settlementFees.size(), 1u);
  EXPECT_EQ(done.settlementFees[0].id, kFeeOutId);
  EXPECT_EQ(done.settlementFees[0].amountCents, 200);
  EXPECT_EQ(done.settlementFees[0].accountId, "a-cny");
  // The fee belongs to the applicant, not to the member who settles.
  EXPECT_EQ(done.settlementFees[0].memberId, "m-applicant");
  // The document carries the file f-1, so settling alone does not mark its files as ready.
  EXPECT_FALSE(done.filesReady);
  // One entry for the transfer and one for the outgoing fee; the incoming fee is zero and posts
  // nothing.
  EXPECT_EQ(s.transactions.size(), 2u);
  // A settlement written here may stand: the owner wrote it.
  EXPECT_TRUE(s.docDesk().validSettlement(done, "b1", s.device.deviceId));

  // The rows are looked up after the flush, which lets the queued write reach the store.
  flush();
  EXPECT_TRUE(row(kFeeOutId));
  EXPECT_TRUE(row(*done.txId));
  const std::optional<Json> stored = row("doc-7", "doc");
  ASSERT_TRUE(stored);
  EXPECT_EQ(BookDoc::fromJson(*stored).status, BookDocStatus::done);
  EXPECT_TRUE(queued(std::string("tx:") + kFeeOutId));

  // Settling again reuses the same entries.
  ASSERT_TRUE(s.docDesk().settleDoc(transferWithFee()));
  EXPECT_EQ(s.transactions.size(), 2u);
}

TEST_F(DocDeskTest, AClashingEntryRefusesTheSettlement) {
  AppState& s = ownerBook();
  keep(transferWithFee());
  Tx clash;
  clash.id = settlementTxId("doc-7");
  clash.bookId = "b1";
  clash.type = TxType::transfer;
  // Id, type and both accounts agree with the settlement; the amount of 999 against 1000 is what
  // makes the entries clash.
  clash.amountCents = 999;
  clash.accountId = "a-cny";
  clash.toAccountId = "a-usd";
  s.transactions = {clash};
  EXPECT_FALSE(s.docDesk().settleDoc(transferWithFee()));
  EXPECT_EQ(doc("doc-7").status, BookDocStatus::pending);
}

TEST_F(DocDeskTest, AFailingFeeRollsTheWholeSettlementBack) {
  AppState& s = ownerBook(BookMode::private_);
  keep(transferWithFee());
  Tx clash;  // an entry under the fee's id that does not agree with it
  clash.id = kFeeOutId;
  clash.bookId = "b1";
  clash.type = TxType::expense;
  clash.amountCents = 999;
  clash.accountId = "a-cny";
  // Only the fee's id is taken, so the transfer entry meets no clash of its own and must be
  // withdrawn because of the fee.
  s.transactions = {clash};
  EXPECT_FALSE(s.docDesk().settleDoc(transferWithFee()));
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].id, kFeeOutId);
  EXPECT_EQ(doc("doc-7").toJson(), transferWithFee().toJson());
  flush();
  // Neither the store nor the outbox may keep a trace of the transfer entry.
  EXPECT_FALSE(row(settlementTxId("doc-7")));
  EXPECT_FALSE(queued("tx:" + settlementTxId("doc-7")));

  // Advancing into that settlement fails the action and keeps the document as it was.
  BookDoc last = transferWithFee();
  last.stepIndex = 0;
  // This approval is the only step, so accepting it leads to the settlement that the clashing fee
  // entry still blocks.
  last.steps = {DocStep{"ap", DocStepType::approve, {}}};
  access().docs() = {last};
  EXPECT_FALSE(s.docDesk().approveDoc("doc-7", {}, ""));
  EXPECT_EQ(doc("doc-7").toJson(), last.toJson());
}

}  // namespace
}  // namespace voma::tests
