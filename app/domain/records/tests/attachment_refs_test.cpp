/*
 * Checks that attachments are collected in a fixed order, the document's own files, then those of
 * each event, then the settlement's, and that removing ids reaches all of these places. The tests
 * share one sample in which x occurs in the document, two events and the settlement, so a skipped
 * place would show in the id list.
 */
#include <gtest/gtest.h>

#include "domain/records/attachment_refs.h"
#include "domain/common/json.h"

namespace voma {
namespace {

TxFile file(const char* id) { return {id, std::string(id) + ".jpg", 1, "image/jpeg"}; }

std::vector<std::string> idsOf(const std::vector<TxFile>& files) {
  std::vector<std::string> ids;
  for (const auto& f : files) ids.push_back(f.id);
  return ids;
}

BookDoc sampleDoc(bool withSettlement) {
  BookDoc doc;
  doc.id = "doc-1";
  doc.version = 4;
  doc.files = {file("a"), file("x")};
  BookDocEvent first;
  // The extra 789 microseconds are there to be lost: after a removal the time is exactly 1000 ms.
  first.at = Clock::fromMillis(1000) + std::chrono::microseconds(789);
  first.actorId = "m1";
  first.action = "submit";
  first.note = "n";
  first.deviceId = "d1";
  first.files = {file("x"), file("b")};
  BookDocEvent second;
  second.files = {file("x")};
  // An event without files adds nothing to the collected list but must still be there after a
  // removal.
  BookDocEvent empty;
  doc.events = {first, second, empty};
  if (withSettlement) {
    Tx tx;
    tx.id = "tx-1";
    tx.at = 77;
    tx.files = {file("c"), file("x")};
    doc.settlement = tx;
  }
  return doc;
}

TEST(DocumentAttachments, OrderAndSources) {
  // Repeats are kept, so x is listed four times, once for each place that refers to it.
  EXPECT_EQ(idsOf(documentAttachments(sampleDoc(true))), (std::vector<std::string>{"a", "x", "x", "b", "x", "c", "x"}));
  EXPECT_EQ(idsOf(documentAttachments(sampleDoc(false))), (std::vector<std::string>{"a", "x", "x", "b", "x"}));
}

TEST(RemoveReferences, DropsIdEverywhereAndKeepsTheRest) {
  const BookDoc doc = sampleDoc(true);
  const BookDoc cleaned = removeDocumentAttachmentReferences(doc, {"x"});
  EXPECT_EQ(idsOf(documentAttachments(cleaned)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cleaned.version, 4);
  EXPECT_EQ(cleaned.settlement->at, 77);
  ASSERT_EQ(cleaned.events.size(), 3u);
  EXPECT_EQ(cleaned.events[0].actorId, "m1");
  EXPECT_EQ(cleaned.events[0].deviceId, "d1");
  EXPECT_EQ(cleaned.events[0].note, "n");
  EXPECT_EQ(cleaned.events[0].at, Clock::fromMillis(1000));
  // The second event held only x; it stays in the document with no files instead of being dropped.
  EXPECT_TRUE(cleaned.events[1].files.empty());
}

TEST(RemoveReferences, EmptySetChangesNothingButEventPrecision) {
  const BookDoc doc = sampleDoc(true);
  const BookDoc same = removeDocumentAttachmentReferences(doc, {});
  // The dumps match although the first event's time lost its microseconds, so the JSON form does
  // not show them.
  EXPECT_EQ(same.toJson().dump(), doc.toJson().dump());
  EXPECT_EQ(same.events[0].at, Clock::fromMillis(1000));
  const Tx tx = removeAttachmentReferences(*doc.settlement, {});
  EXPECT_EQ(tx.toJson().dump(), doc.settlement->toJson().dump());
}

TEST(AttachmentGaps, UncheckedHasNoIds) {
  EXPECT_FALSE(BookAttachmentGaps::unchecked().checked);
  EXPECT_TRUE(BookAttachmentGaps::unchecked().ids().empty());
  BookAttachmentGaps gaps;
  gaps.checked = true;
  gaps.missing = {{"f2", file("f2")}, {"f1", file("f1")}};
  // f2 stays ahead of f1: the ids follow the order of the missing entries and are not sorted.
  EXPECT_EQ(gaps.ids(), (std::vector<std::string>{"f2", "f1"}));
}

}  // namespace
}  // namespace voma
