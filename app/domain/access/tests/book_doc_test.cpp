/*
 * Pins how documents, their steps, routes and events are read from JSON, written back and copied
 * with changes, and how a document finds its current step. The tests start from literal JSON
 * passed through fromJson; where writing is checked they compare dumped text, so key order and
 * left-out keys are part of the contract. Reading is strict in some places and lenient in others:
 * a wrong type often throws, while an unknown kind or status word falls back to a default. No
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/common/record_errors.h"

namespace voma {
namespace {

BookDoc doc(const char* json) { return BookDoc::fromJson(Json::parse(json)); }

TEST(DocStepJson, ReadAndWrite) {
  // The numeric member id 1 is turned into the text "1", so a number inside the list is accepted
  // although a list that is no array throws below.
  const DocStep step = DocStep::fromJson(Json::parse(R"({"id":"a","type":"Approve","memberIds":[1,"m2"]})"));
  EXPECT_EQ(step.type, DocStepType::approve);
  EXPECT_EQ(step.toJson().dump(), R"({"id":"a","type":"approve","memberIds":["1","m2"]})");
  EXPECT_EQ(step.copyWith({"m3"}), (DocStep{"a", DocStepType::approve, {"m3"}}));
  EXPECT_THROW(DocStep::fromJson(Json::parse(R"({"memberIds":"m1"})")), RecordTypeError);
  EXPECT_THROW(DocStep::fromJson(Json::parse(R"({"id":3})")), RecordTypeError);
}

TEST(DocPipelineJson, KindCorpAndStamp) {
  // An unknown word and a value that is no string both end as reimburse; neither raises an error.
  EXPECT_EQ(DocPipeline::fromJson(Json::parse(R"({"kind":"loan"})")).kind, BookDocKind::reimburse);
  EXPECT_EQ(DocPipeline::fromJson(Json::parse(R"({"kind":4})")).kind, BookDocKind::reimburse);
  // The element 3 is no object and is dropped without an error, and a step without a type becomes
  // an approval. The dump also shows that corp and at are left out when there is nothing to store.
  const DocPipeline plain = DocPipeline::fromJson(Json::parse(R"({"bookId":"b","kind":"payment","steps":[3,{"id":"a"}]})"));
  EXPECT_EQ(plain.toJson().dump(),
            R"({"bookId":"b","kind":"payment","steps":[{"id":"a","type":"approve","memberIds":[]}]})");

  const DocPipeline corp = DocPipeline::fromJson(
      Json::parse(R"({"kind":"payment","corp":{"on":true,"steps":[{"id":"corp-a"}]},"at":5})"));
  EXPECT_TRUE(corp.corpOn);
  ASSERT_TRUE(corp.corpSteps);
  EXPECT_EQ(corp.corpSteps->size(), 1u);
  EXPECT_EQ(DocPipeline::fromJson(corp.toJson()), corp);

  // The corp part is read leniently: "yes" does not count as true and "x" leaves the steps absent.
  // The route's own steps are strict, as the throw for an object in their place shows below.
  const DocPipeline loose = DocPipeline::fromJson(Json::parse(R"({"corp":{"on":"yes","steps":"x"}})"));
  EXPECT_FALSE(loose.corpOn);
  EXPECT_FALSE(loose.corpSteps);
  EXPECT_FALSE(DocPipeline::fromJson(Json::parse(R"({"corp":[1]})")).corpOn);

  DocPipelineChanges off;
  // An empty list is not the same as an absent one: once corpSteps holds a value, corp is written
  // even though it is off and has no steps.
  off.corpSteps = std::vector<DocStep>{};
  const Json offJson = plain.copyWith(off).toJson();
  EXPECT_EQ(offJson["corp"].dump(), R"({"on":false,"steps":[]})");
  EXPECT_THROW(DocPipeline::fromJson(Json::parse(R"({"steps":{}})")), RecordTypeError);
  EXPECT_THROW(DocPipeline::fromJson(Json::parse(R"({"bookId":1})")), RecordTypeError);
}

TEST(BookDocJson, DefaultsAndMinimalForm) {
  // The fallback differs by type: the word "loan" gives expense for a document but reimburse for a
  // route. "Done" with a capital is not recognised, so the status becomes pending.
  const BookDoc d = doc(R"({"id":"doc-1","kind":"loan","status":"Done","happenedAt":1000})");
  EXPECT_EQ(d.kind, BookDocKind::expense);
  EXPECT_EQ(d.status, BookDocStatus::pending);
  EXPECT_EQ(d.version, 1);
  EXPECT_TRUE(d.filesReady);
  // Absent references are written as null, while filesReady is left out when true, as are the
  // payee, settlement, fees and files that were not given.
  EXPECT_EQ(d.toJson().dump(),
            R"({"id":"doc-1","bookId":"","kind":"expense","status":"pending","steps":[],"stepIndex":0,)"
            R"("amountCents":0,"happenedAt":1000,"applicantId":"","reason":"","fromAccountId":null,)"
            R"("toAccountId":null,"receivableAccountId":null,"payeeId":null,"categoryId":null,)"
            R"("toAmountCents":null,"txId":null,"version":1,"events":[]})");
}

TEST(BookDocJson, FullFormRoundTrips) {
  // The round trip is compared as text, so the keys must stand here in the order toJson writes
  // them. The negative happenedAt shows that times before the epoch are accepted.
  const char* json =
      R"({"id":"doc-2","bookId":"b","kind":"transfer","status":"returned",)"
      R"("steps":[{"id":"a","type":"approve","memberIds":["m1"]}],"stepIndex":0,"amountCents":500,)"
      R"("happenedAt":-1,"applicantId":"m2","reason":"trip","fromAccountId":"a1","toAccountId":"a2",)"
      R"("receivableAccountId":null,"payeeId":"p1","payee":{"id":"p1","institution":"Bank","account":"6222"},)"
      R"("categoryId":"c1","toAmountCents":70,"txId":"tx-1","version":3,"filesReady":false,)"
      R"("settlement":{"id":"tx-1","bookId":"b","type":"transfer","amountCents":500,"currency":"CNY",)"
      R"("baseCents":500,"accountId":"a1","toAccountId":"a2","toAmountCents":null,"categoryId":null,)"
      R"("memberId":"m2","happenedAt":5,"note":"","hiddenCounterparty":false,"docId":"doc-2","files":[]},)"
      R"("feeOutCents":3,"feeInCents":4,"feeCategoryId":"fee",)"
      R"("settlementFees":[{"id":"tx-2","bookId":"b","type":"expense","amountCents":3,"currency":"CNY",)"
      R"("baseCents":3,"accountId":"a1","toAccountId":null,"toAmountCents":null,"categoryId":"fee",)"
      R"("memberId":"m2","happenedAt":5,"note":"","hiddenCounterparty":false,"docId":"doc-2","files":[]}],)"
      R"("events":[{"at":7,"actorId":"m2","action":"submit","note":"",)"
      R"("files":[{"id":"f1","name":"r.jpg","size":3,"mime":"image/jpeg"}],"deviceId":"d1"}],)"
      R"("files":[{"id":"f2","name":"x.pdf","size":9,"mime":"application/pdf"}]})";
  const Json in = Json::parse(json);
  EXPECT_EQ(BookDoc::fromJson(in).toJson().dump(), in.dump());
}

TEST(BookDocJson, Failures) {
  EXPECT_THROW(doc(R"({"happenedAt":"2024-01-01"})"), RecordFormatError);
  // happenedAt has no default: leaving it out fails with the same error as a text date, while a
  // number that is too large gets a range error.
  EXPECT_THROW(doc(R"({})"), RecordFormatError);
  EXPECT_THROW(doc(R"({"happenedAt":99999999999999999})"), RecordRangeError);
  for (const char* bad : {R"({"happenedAt":0,"amountCents":1.5})", R"({"happenedAt":0,"feeOutCents":"3"})",
                          R"({"happenedAt":0,"events":[{"at":"x"}]})", R"({"happenedAt":0,"files":{}})",
                          R"({"happenedAt":0,"settlement":{"happenedAt":0,"amountCents":"1"}})",
                          R"({"happenedAt":0,"version":"2"})", R"({"happenedAt":0,"filesReady":1})"}) {
    // Only the fact of a failure is checked here, so the type of error may differ from one input
    // to the next.
    EXPECT_ANY_THROW(doc(bad)) << bad;
  }
  // Tolerated: a payee or settlement that is no object, fees given as reals.
  const BookDoc loose = doc(R"({"happenedAt":0,"payee":"x","settlement":[1],"feeOutCents":2.9})");
  EXPECT_FALSE(loose.payee);
  EXPECT_FALSE(loose.settlement);
  // A real fee is cut towards zero, not rounded: 2.9 becomes 2. An amountCents of 1.5 is refused
  // above.
  EXPECT_EQ(loose.feeOutCents, 2);
}

TEST(BookDocEventJson, ReadAndWrite) {
  const BookDocEvent event = BookDocEvent::fromJson(Json::parse(R"({"at":12.7,"action":"approve"})"));
  EXPECT_EQ(event.toJson().dump(), R"({"at":12,"actorId":"","action":"approve","note":""})");
  EXPECT_THROW(BookDocEvent::fromJson(Json::parse(R"({"action":"x"})")), RecordFormatError);
  EXPECT_THROW(BookDocEvent::fromJson(Json::parse(R"({"at":1,"deviceId":5})")), RecordTypeError);
}

TEST(BookDocCopy, ClearToAccountWinsAndFixedFieldsStay) {
  // The document starts with a2 as its target so that clearing, replacing and keeping give three
  // different results.
  const BookDoc d = doc(R"({"id":"d","kind":"payment","happenedAt":0,"toAccountId":"a2","feeOutCents":5,"payeeId":"p"})");
  BookDocChanges changes;
  changes.toAccountId = "a3";
  changes.clearToAccount = true;
  changes.version = 2;
  changes.status = BookDocStatus::done;
  const BookDoc copy = d.copyWith(changes);
  EXPECT_FALSE(copy.toAccountId);
  EXPECT_EQ(copy.version, 2);
  EXPECT_EQ(copy.status, BookDocStatus::done);
  EXPECT_EQ(copy.kind, BookDocKind::payment);
  EXPECT_EQ(copy.feeOutCents, 5);
  EXPECT_EQ(copy.payeeId, "p");
  // With the flag off, the same changes object applies its a3, which proves that the flag alone
  // suppressed it before.
  changes.clearToAccount = false;
  EXPECT_EQ(d.copyWith(changes).toAccountId, "a3");
}

TEST(BookDoc, CurrentStep) {
  BookDoc d = doc(R"({"status":"returned","happenedAt":0,"steps":[{"id":"a"},{"id":"c","type":"cashier"}]})");
  // A returned document still has a current step; its missing stepIndex counts as 0.
  EXPECT_EQ(d.currentStep()->id, "a");
  struct Case {
    BookDocStatus status;
    std::int64_t index;
    bool has;
  };
  // There are two steps, so index 1 is the last valid one and 2 and -1 give nothing. Done, voided
  // and rejected give nothing even with the valid index 0.
  const Case cases[] = {{BookDocStatus::pending, 1, true},  {BookDocStatus::done, 0, false},
                        {BookDocStatus::pending, 2, false}, {BookDocStatus::pending, -1, false},
                        {BookDocStatus::voided, 0, false},  {BookDocStatus::rejected, 0, false}};
  for (const Case& c : cases) {
    BookDocChanges changes;
    changes.status = c.status;
    changes.stepIndex = c.index;
    EXPECT_EQ(d.copyWith(changes).currentStep().has_value(), c.has) << c.index;
  }
}

TEST(BookDoc, IsCorp) {
  // The corporate step comes second here, so the first step alone does not decide. The prefix is
  // case-sensitive, and an advance is not corporate even with a matching step id.
  EXPECT_TRUE(docIsCorp(doc(R"({"kind":"payment","happenedAt":0,"steps":[{"id":"approve"},{"id":"corp-cashier"}]})")));
  EXPECT_FALSE(docIsCorp(doc(R"({"kind":"payment","happenedAt":0,"steps":[{"id":"Corp-x"},{"id":"approve"}]})")));
  EXPECT_FALSE(docIsCorp(doc(R"({"kind":"advance","happenedAt":0,"steps":[{"id":"corp-approve"}]})")));
}

}  // namespace
}  // namespace voma
