/*
 * Checks the functions that move a document along its steps: advancing, returning, resubmitting
 * and voiding give a changed copy, or nothing when the status or the amount does not allow the
 * move. Two further predicates cover syncing: whether a pulled copy replaces the local one, and
 * whether a closed document is pushed from here. The base document carries its own members m1 to
 * m3 while the live steps carry others, so a member list in an assertion tells which source it
 * came from.
 */
#include "domain/docs/doc_flow.h"
#include "domain/docs/tests/doc_samples.h"

#include <gtest/gtest.h>

#include "domain/common/json.h"

namespace voma {
namespace {

using tests::fileNamed;
using tests::revised;

DocStep step(const std::string& id, DocStepType type, std::vector<std::string> members) {
  return DocStep{id, type, std::move(members)};
}

// The index is stored as given, so a test can place the document at any step. Version 4 is the
// base of the versions expected below: 5 after one move, 6 after two.
BookDoc threeSteps(BookDocStatus status, std::int64_t index) {
  BookDoc doc;
  doc.id = "doc-1";
  doc.status = status;
  doc.steps = {step("a", DocStepType::approve, {"m1"}), step("p", DocStepType::prepare, {"m2"}),
               step("c", DocStepType::cashier, {"m3"})};
  doc.stepIndex = index;
  doc.version = 4;
  doc.amountCents = 300;
  return doc;
}

// The ids and types equal those in threeSteps and only the members differ, so a live step is found
// for each of the document's steps.
const std::vector<DocStep> kLive{step("a", DocStepType::approve, {"live-a"}), step("p", DocStepType::prepare, {"live-p"}),
                                 step("c", DocStepType::cashier, {"live-c"})};
const DocActor kActor{"m9", std::string("d0123456789")};

TEST(DocFlow, AdvanceStampsTheNextStepAndAppendsOneEvent) {
  const auto moved = advanceOpenDoc(threeSteps(BookDocStatus::pending, 0), "approve", kActor, {}, "ok", kLive);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->passedLast);
  EXPECT_EQ(moved->doc.stepIndex, 1);
  EXPECT_EQ(moved->doc.version, 5);
  // Only the step that becomes current takes its members from the live steps; later ones keep
  // theirs until they are reached.
  EXPECT_EQ(moved->doc.steps[1].memberIds, std::vector<std::string>{"live-p"});
  EXPECT_EQ(moved->doc.steps[2].memberIds, std::vector<std::string>{"m3"});  // not yet current
  ASSERT_EQ(moved->doc.events.size(), 1u);
  EXPECT_EQ(moved->doc.events[0].action, "approve");
  EXPECT_EQ(moved->doc.events[0].note, "ok");
  EXPECT_EQ(moved->doc.events[0].actorId, "m9");
  EXPECT_EQ(moved->doc.events[0].deviceId, kActor.deviceId);
}

TEST(DocFlow, AdvancingPastTheLastStepAsksForSettlement) {
  const auto last = advanceOpenDoc(threeSteps(BookDocStatus::pending, 2), "cashier", kActor, {}, "", kLive);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->passedLast);
  EXPECT_EQ(last->doc.stepIndex, 3);
  EXPECT_EQ(last->doc.status, BookDocStatus::pending);  // settlement makes it done

  // A document without steps still advances: index 0 becomes 1, which lies past the end, so it
  // goes on to settlement instead of getting stuck.
  BookDoc empty = threeSteps(BookDocStatus::pending, 0);
  empty.steps.clear();
  const auto none = advanceOpenDoc(empty, "approve", kActor, {}, "", kLive);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->doc.stepIndex, 1);
  EXPECT_TRUE(none->passedLast);
}

// Advancing and returning are refused for the four statuses of the first loop, resubmitting and
// voiding for the three of the second. The status name printed with each check tells which pass of
// the loop failed.
TEST(DocFlow, OnlyOpenDocumentsOfTheRightStatusMove) {
  for (BookDocStatus status : {BookDocStatus::returned, BookDocStatus::done, BookDocStatus::voided,
                               BookDocStatus::rejected}) {
    EXPECT_FALSE(advanceOpenDoc(threeSteps(status, 0), "approve", kActor, {}, "", kLive)) << bookDocStatusName(status);
    EXPECT_FALSE(returnOpenDoc(threeSteps(status, 0), kActor, {}, kLive, "no")) << bookDocStatusName(status);
  }
  for (BookDocStatus status : {BookDocStatus::pending, BookDocStatus::done, BookDocStatus::voided}) {
    EXPECT_FALSE(resubmitReturnedDoc(threeSteps(status, 0), kActor, {}, {}, kLive)) << bookDocStatusName(status);
    EXPECT_FALSE(voidReturnedDoc(threeSteps(status, 0), kActor, {})) << bookDocStatusName(status);
  }
}

TEST(DocFlow, RejectAndResubmitWalkBackAndForth) {
  // Returning from step 0 has no earlier step to go to, so the index becomes -1, and with no
  // current step there is nothing to stamp.
  const auto toApplicant = returnOpenDoc(threeSteps(BookDocStatus::pending, 0), kActor, {}, kLive, "why");
  ASSERT_TRUE(toApplicant);
  EXPECT_EQ(toApplicant->status, BookDocStatus::returned);
  EXPECT_EQ(toApplicant->stepIndex, -1);
  EXPECT_EQ(toApplicant->steps, threeSteps(BookDocStatus::pending, 0).steps);  // nothing stamped
  // An amount of 0 is accepted here, while -1 is refused further down; the limit lies at negative
  // amounts.
  const auto again = resubmitReturnedDoc(*toApplicant, kActor, revised(0), {}, kLive);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->doc.status, BookDocStatus::pending);
  EXPECT_EQ(again->doc.stepIndex, 0);
  EXPECT_EQ(again->doc.steps[0].memberIds, std::vector<std::string>{"live-a"});
  EXPECT_EQ(again->doc.amountCents, 0);
  EXPECT_EQ(again->doc.events.back().action, "revise");
  EXPECT_EQ(again->doc.events.back().note, "");
  // The return raised 4 to 5 and the resubmission 5 to 6, one for each move.
  EXPECT_EQ(again->doc.version, 6);

  const auto back = returnOpenDoc(threeSteps(BookDocStatus::pending, 2), kActor, {}, kLive, "fix");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stepIndex, 1);
  EXPECT_EQ(back->steps[1].memberIds, std::vector<std::string>{"live-p"});
  // The same document passes with 300 on the next line, so it is the negative amount that refuses
  // this one.
  EXPECT_FALSE(resubmitReturnedDoc(*back, kActor, revised(-1), {}, kLive));
  // Resubmitting goes to the step after the one the document was returned to: 1 becomes 2 here, as
  // -1 became 0 above.
  EXPECT_EQ(resubmitReturnedDoc(*back, kActor, revised(300), {}, kLive)->doc.stepIndex, 2);
}

TEST(DocFlow, ResubmissionKeepsWhatIsNotGiven) {
  BookDoc doc = threeSteps(BookDocStatus::returned, 0);
  doc.fromAccountId = "acc-a";
  doc.reason = "taxi";
  doc.files = {fileNamed("f1")};
  // The revision sets just the amount and the to-account; the account, reason and file set above
  // must survive because the revision does not give them.
  DocRevision revision = revised(450);
  revision.toAccountId = "acc-b";
  const auto moved = resubmitReturnedDoc(doc, kActor, revision, {}, kLive);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->doc.fromAccountId, "acc-a");
  EXPECT_EQ(moved->doc.toAccountId, "acc-b");
  EXPECT_EQ(moved->doc.reason, "taxi");
  EXPECT_EQ(moved->doc.files.size(), 1u);
}

TEST(DocFlow, VoidKeepsTheStep) {
  const auto voided = voidReturnedDoc(threeSteps(BookDocStatus::returned, 1), kActor, {});
  ASSERT_TRUE(voided);
  EXPECT_EQ(voided->status, BookDocStatus::voided);
  EXPECT_EQ(voided->stepIndex, 1);
  EXPECT_EQ(voided->events.back().action, "void");
}

TEST(DocFlow, HandoffFallsBackToTheDocumentsOwnMembers) {
  const BookDoc doc = threeSteps(BookDocStatus::pending, 0);
  // The live step has the right type but another id, so it does not count and the document's own
  // m2 is used: steps are matched by id.
  EXPECT_EQ(membersAtHandoff(doc, 1, {step("other", DocStepType::prepare, {"x"})}), std::vector<std::string>{"m2"});
  EXPECT_TRUE(membersAtHandoff(doc, 3, kLive).empty());
  EXPECT_TRUE(membersAtHandoff(doc, -1, kLive).empty());
  // An index outside the steps leaves the document as it was, and stamping a valid one does not
  // raise the version; that belongs to the move.
  EXPECT_EQ(stampStep(doc, 5, {"z"}).toJson(), doc.toJson());
  EXPECT_EQ(stampStep(doc, 0, {"z"}).version, doc.version);
}

TEST(DocFlow, RevisedToAmountScales) {
  BookDoc doc;
  doc.amountCents = 300;
  doc.toAmountCents = 200;
  // The to-amount keeps its ratio to the amount: 450 * 200 / 300 = 300. An unchanged amount, or a
  // document without a to-amount, gives none, meaning there is nothing to rescale.
  EXPECT_EQ(revisedToAmountCents(doc, 450), 300);
  EXPECT_EQ(revisedToAmountCents(doc, 300), std::nullopt);
  EXPECT_EQ(revisedToAmountCents(doc, 1), 1);  // 0.67 rounds up
  doc.toAmountCents = 1;
  doc.amountCents = 2;
  EXPECT_EQ(revisedToAmountCents(doc, 1), 1);  // a half rounds away from zero
  doc.toAmountCents.reset();
  EXPECT_EQ(revisedToAmountCents(doc, 450), std::nullopt);
}

BookDoc withStatus(BookDocStatus status, std::int64_t version) {
  BookDoc doc;
  doc.id = "doc-1";
  doc.status = status;
  doc.version = version;
  return doc;
}

TEST(DocFlow, PulledCopyMergeTable) {
  using S = BookDocStatus;
  // A row without a local status has no local copy, and its localVersion is then not used.
  struct Case {
    S pulled;
    std::int64_t pulledVersion;
    std::optional<S> local;
    std::int64_t localVersion;
    bool queued;
    bool takes;
  };
  // As the rows show, a closed copy beats a pending one and done beats voided or rejected,
  // whatever the versions. Otherwise the higher version wins. At equal versions a queued pending
  // document keeps the local copy, while voided still replaces rejected.
  const std::vector<Case> cases{
      {S::pending, 1, std::nullopt, 0, false, true},  {S::pending, 1, std::nullopt, 0, true, false},
      {S::voided, 1, S::pending, 9, true, true},      {S::pending, 9, S::done, 1, false, false},
      {S::voided, 9, S::done, 1, false, false},       {S::done, 1, S::voided, 9, false, true},
      {S::done, 1, S::rejected, 9, true, true},       {S::pending, 4, S::pending, 4, false, true},
      {S::pending, 4, S::pending, 4, true, false},    {S::pending, 5, S::pending, 4, true, true},
      {S::pending, 3, S::pending, 4, false, false},   {S::voided, 4, S::rejected, 4, true, true},
      {S::voided, 3, S::rejected, 4, false, false},
  };
  for (const Case& c : cases) {
    std::optional<BookDoc> local;
    if (c.local) local = withStatus(*c.local, c.localVersion);
    EXPECT_EQ(syncTakesPulledDoc(withStatus(c.pulled, c.pulledVersion), local, c.queued), c.takes)
        << bookDocStatusName(c.pulled) << " v" << c.pulledVersion << " over "
        << (c.local ? bookDocStatusName(*c.local) : "none") << " v" << c.localVersion << " queued " << c.queued;
  }
}

TEST(DocFlow, ClosedDocumentsArePushedOnlyByTheirLastActor) {
  BookDoc doc = withStatus(BookDocStatus::done, 3);
  EXPECT_FALSE(syncPushesClosedDoc(doc, "d1", "m1"));  // no events
  // A returned document is not closed, so it is pushed even with no events, device or member to
  // compare.
  EXPECT_TRUE(syncPushesClosedDoc(withStatus(BookDocStatus::returned, 1), std::nullopt, ""));
  BookDocEvent event;
  event.actorId = "m1";
  event.deviceId = "d2";
  doc.events = {event};
  // When the last event names a device, that alone decides: m1 matches here, yet d1 is not d2. An
  // unknown own device does not match either, and d2 matches even for another member.
  EXPECT_FALSE(syncPushesClosedDoc(doc, "d1", "m1"));
  EXPECT_FALSE(syncPushesClosedDoc(doc, std::nullopt, "m1"));
  EXPECT_TRUE(syncPushesClosedDoc(doc, "d2", "m7"));
  // Without a device in the event the member id is compared instead.
  doc.events[0].deviceId.reset();
  EXPECT_TRUE(syncPushesClosedDoc(doc, "d1", "m1"));
  EXPECT_FALSE(syncPushesClosedDoc(doc, "d1", "m2"));
}

}  // namespace
}  // namespace voma
