// Moving references from one member id to another.
#include <gtest/gtest.h>

#include "domain/access/member_id_swap.h"

namespace voma {
namespace {

DocStep step(std::vector<std::string> ids) { return DocStep{"s", DocStepType::approve, std::move(ids)}; }

TEST(MemberIdSwap, EntriesRoutesAndDocumentsMoveTheirReferencesOnly) {
  Tx mine;
  mine.memberId = "p-me";
  mine.at = 9;
  Tx other;
  other.memberId = "m2";
  // The entry is changed in place, and the result tells whether it named the old id, so a caller
  // can tell changed entries from untouched ones.
  EXPECT_TRUE(swapTxMember(mine, "p-me", "d1"));
  EXPECT_EQ(mine.memberId, "d1");
  EXPECT_EQ(mine.at, 9) << "the entry keeps its stamp";
  EXPECT_FALSE(swapTxMember(other, "p-me", "d1"));

  DocPipeline route;
  route.steps = {step({"p-me", "m2"})};
  route.at = 5;
  DocPipeline swapped = swapPipelineMember(route, "p-me", "d1");
  EXPECT_EQ(swapped.steps[0].memberIds, (std::vector<std::string>{"d1", "m2"}));
  EXPECT_FALSE(swapped.corpSteps) << "absent corporate steps stay absent";
  // The stamp drops from 5 to 0 in the returned route, unlike an entry, which keeps its own.
  EXPECT_EQ(swapped.at, 0);
  // The id now stands only in the corporate steps, so the swap has to search both lists.
  route.corpSteps = std::vector<DocStep>{step({"p-me"})};
  route.steps = {step({"m2"})};
  swapped = swapPipelineMember(route, "p-me", "d1");
  EXPECT_EQ(swapped.corpSteps->at(0).memberIds, (std::vector<std::string>{"d1"}));
  EXPECT_EQ(swapped.at, 0) << "every route is stamped again, also one that did not name the id";

  BookDoc doc;
  doc.applicantId = "p-me";
  doc.version = 4;
  doc.steps = {step({"p-me"})};
  BookDocEvent mineEvent;
  mineEvent.actorId = "p-me";
  BookDocEvent theirs;
  theirs.actorId = "m2";
  doc.events = {mineEvent, theirs};
  // A document names members in three places: applicant, steps and events. All three must move
  // together, or one person would appear under two ids. The version stays at 4.
  const BookDoc moved = swapDocMember(doc, "p-me", "d1");
  EXPECT_EQ(moved.applicantId, "d1");
  EXPECT_EQ(moved.steps[0].memberIds, (std::vector<std::string>{"d1"}));
  EXPECT_EQ(moved.events[0].actorId, "d1");
  EXPECT_EQ(moved.events[1].actorId, "m2");
  EXPECT_EQ(moved.version, 4);
}

}  // namespace
}  // namespace voma
