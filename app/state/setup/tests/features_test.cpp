// A book's entry kinds and approval routes: defaults, change records, the
// corporate payment route and which route a document follows.
#include "domain/access/doc_route.h"
#include "state/setup/book_setup.h"
#include "state/tests/book_config_fixture.h"

namespace voma::tests {
namespace {

// Checks what a book offers and which steps its documents pass through, starting from a book with
// neither features nor routes stored. Answers therefore come from the defaults until a test stores
// something. The setters are coroutines that answer whether the change was allowed, and their
// effects are read back from access(), history() and sync->calls.
class FeaturesTest : public BookConfigFixture {
 protected:
  // The base SetUp has to run first: it prepares the state whose features and routes are then
  // removed.
  void SetUp() override {
    BookConfigFixture::SetUp();
    access().features().erase("b1");
    access().pipelines().clear();
  }
  std::vector<std::string> stepIds(const std::vector<DocStep>& steps) {
    std::vector<std::string> ids;
    for (const DocStep& step : steps) ids.push_back(step.id);
    return ids;
  }
};

TEST_F(FeaturesTest, ABookWithoutStoredFeaturesOffersNoDocuments) {
  EXPECT_FALSE(s().setup().canApplyDocs());
  EXPECT_FALSE(s().setup().canApplyCorp());
  runToEnd(s().setup().setCorpPayment("b1", true, std::nullopt));
  EXPECT_TRUE(s().setup().canApplyCorp()) << "the payment flag does not matter for corporate payment";
  EXPECT_TRUE(s().setup().canApplyDocs());
}

// Both changes go into one record, a line for each, with transfer first although reimburse was set
// first. "transfer:off" shows that a book without stored features counts as having transfers on.
TEST_F(FeaturesTest, OneRecordPerChangeLineByLine) {
  BookFeatures next;
  next.reimburse = true;
  next.transfer = false;
  runToEnd(s().setup().setBookFeatures("b1", next));
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0].text, "transfer:off\nreimburse:on");
  const std::int64_t at = access().features()["b1"].changedAt;
  EXPECT_GT(at, 0);
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 acl", "push soon b1"}));

  // The clock moves on so that a wrongly renewed stamp would differ from the first one. It is
  // released right after the call because the pin outlives this object.
  Clock::pin(Clock::now() + std::chrono::seconds(5));
  next.changedAt = 1;  // a stamp alone is no change
  runToEnd(s().setup().setBookFeatures("b1", next));
  Clock::pin(std::nullopt);
  EXPECT_EQ(history().size(), 1u);
  EXPECT_EQ(access().features()["b1"].changedAt, at);
  EXPECT_TRUE(s().setup().canApplyDocs()) << "the owner may reimburse now";
}

// No route is stored at this point, so these are the built-in steps. The corporate steps carry the
// prefix "corp-", which sets them apart from the steps of an ordinary payment.
TEST_F(FeaturesTest, DefaultRoutes) {
  EXPECT_EQ(stepIds(s().setup().pipelineSteps("b1", BookDocKind::collect)), std::vector<std::string>{"cashier"});
  EXPECT_EQ(stepIds(s().setup().pipelineSteps("b1", BookDocKind::advance)), (std::vector<std::string>{"approve", "cashier"}));
  EXPECT_EQ(stepIds(s().setup().pipelineSteps("b1", BookDocKind::income)), std::vector<std::string>{"approve"});
  EXPECT_EQ(stepIds(s().setup().corpSteps("b1")), (std::vector<std::string>{"corp-approve", "corp-prepare", "corp-cashier"}));
}

// Steps equal to the defaults change nothing for the reader, so there is no record, yet the route
// is now stored and queued for sync.
TEST_F(FeaturesTest, UnchangedStepsAddNoRecordButStillWrite) {
  runToEnd(s().setup().setPipelineSteps("b1", BookDocKind::advance, defaultDocSteps(BookDocKind::advance)));
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue b1 acl", "push soon b1"}));
  ASSERT_EQ(access().pipelines().size(), 1u);

  // The second call replaces the stored route for advances instead of adding another, so the count
  // stays at one.
  runToEnd(s().setup().setPipelineSteps("b1", BookDocKind::advance, {DocStep{"", DocStepType::cashier, {"p-1"}}}));
  EXPECT_EQ(history().back().text, "pipeline:advance");
  EXPECT_EQ(access().pipelines().size(), 1u);
  EXPECT_EQ(s().setup().pipelineSteps("b1", BookDocKind::advance).back().memberIds, std::vector<std::string>{"p-1"});
}

// An argument of std::nullopt leaves that part alone: the first calls touch only the switch, the
// last one only the steps. Steps are stored without the prefix and get it when read through
// corpSteps(), so "x" comes back as "corp-x".
TEST_F(FeaturesTest, CorporatePaymentRecords) {
  runToEnd(s().setup().setCorpPayment("b1", true, std::nullopt));
  ASSERT_EQ(access().pipelines().size(), 1u);
  EXPECT_EQ(stepIds(access().pipelines()[0].steps), (std::vector<std::string>{"approve", "cashier"}));
  EXPECT_TRUE(s().setup().corpPaymentOn("b1"));
  EXPECT_EQ(history().back().text, "payment_corp:on");
  runToEnd(s().setup().setCorpPayment("b1", true, std::nullopt));
  EXPECT_EQ(history().size(), 1u) << "nothing changed";
  runToEnd(s().setup().setCorpPayment("b1", std::nullopt, std::vector<DocStep>{DocStep{"x", DocStepType::cashier, {}}}));
  EXPECT_EQ(history().back().text, "pipeline:payment_corp");
  EXPECT_EQ(stepIds(s().setup().corpSteps("b1")), std::vector<std::string>{"corp-x"});
}

// The document's own step ids choose the route: "corp-approve" leads to the corporate one,
// "approve" to the book's payment route. That route was stored with "boss" alone and comes back
// with a cashier step at its end.
TEST_F(FeaturesTest, ACorporateDocumentFollowsTheCorporateRoute) {
  runToEnd(s().setup().setPipelineSteps("b1", BookDocKind::payment, {DocStep{"boss", DocStepType::approve, {}}}));
  BookDoc doc;
  doc.bookId = "b1";
  doc.kind = BookDocKind::payment;
  doc.steps = {DocStep{"corp-approve", DocStepType::approve, {}}};
  EXPECT_EQ(stepIds(s().setup().docLiveSteps(doc)), (std::vector<std::string>{"corp-approve", "corp-prepare", "corp-cashier"}));
  doc.steps = {DocStep{"approve", DocStepType::approve, {}}};
  EXPECT_EQ(stepIds(s().setup().docLiveSteps(doc)), (std::vector<std::string>{"boss", "cashier"}));
}

TEST_F(FeaturesTest, AManagerHearsEachChangeKept) {
  BookFeatures next;
  next.payment = true;
  EXPECT_TRUE(resultOf(s().setup().setBookFeatures("b1", next)));
  EXPECT_TRUE(resultOf(s().setup().setBookFeatures("b1", next))) << "nothing to change is no refusal";
  EXPECT_TRUE(resultOf(s().setup().setCorpPayment("b1", true, std::nullopt)));
  EXPECT_TRUE(resultOf(s().setup().setPipelineSteps("b1", BookDocKind::advance, {})));
}

// SetUp left nothing stored, so anything found here would come from a refused call. contains() is
// used because indexing a map with [] can add the entry being looked for.
TEST_F(FeaturesTest, ANonManagerChangesNothingAndHearsSo) {
  becomeNonManager();
  BookFeatures next;
  next.payment = true;
  EXPECT_FALSE(resultOf(s().setup().setBookFeatures("b1", next)));
  EXPECT_FALSE(resultOf(s().setup().setCorpPayment("b1", true, std::nullopt)));
  EXPECT_FALSE(resultOf(s().setup().setPipelineSteps("b1", BookDocKind::advance, {})));
  EXPECT_FALSE(access().features().contains("b1"));
  EXPECT_TRUE(access().pipelines().empty());
  EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace voma::tests
