/*
 * Runs bucket placement and sealing for documents against a loopback server, with freshly minted
 * device keys. The rig turns a list of documents into a plan and hands it to placeDocBuckets
 * together with the book's state and a key map. The tests then compare what the server recorded
 * with what the client saved and what the caller got back. The sealing test places its documents
 * first and runs several rounds on one rig, so what one round saves shapes the next.
 */
#include <gtest/gtest.h>

#include "domain/sync/doc_buckets.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/tests/sync_rig.h"

namespace voma {
namespace {

using test::runSync;
using test::SyncRig;

BookDoc docOf(const std::string& id, BookDocStatus status = BookDocStatus::pending, bool filesReady = true) {
  BookDoc doc;
  doc.id = id;
  doc.status = status;
  doc.filesReady = filesReady;
  return doc;
}

// The owner (this device), a member's device whose card the book holds, and a
// listed device whose card it does not.
struct DocRig : SyncRig {
  SyncDevice member = mintSyncDevice();
  SyncDevice stranger = mintSyncDevice();
  ServerBookKeys bookKeys;

  DocRig() {
    server.addDevice("book1", {member.id, "human", member.signPub, member.encPub, "member"});
    server.addDevice("book1", {stranger.id, "human", stranger.signPub, stranger.encPub, "member"});
    // Answers with the member's card for any book, so the stranger, though listed on the server
    // and named in each plan, has no card to wrap a key to. The callback holds this, so a rig has
    // to stay where it was constructed.
    bookKeys.setKnownDevices([this](const std::string&) { return knownDeviceKeysOf({member.card()}); });
  }

  Json state() { return runSync(client->secrets().bookState(book.id)); }

  // State and keys go in by reference so that a test can look at them afterwards or carry them
  // into a second call. The result is empty on success and the error word otherwise.
  std::optional<std::string> place(std::vector<BookDoc> docs, Json& state, BucketKeys& keys) {
    DocBucketPlan plan;
    for (const BookDoc& doc : docs) {
      plan.docDevices[doc.id] = {member.id, stranger.id};
      plan.docMembers[doc.id] = {"m-1"};
    }
    // Moved only now, because the loop above still reads the ids.
    plan.docs = std::move(docs);
    return runSync(bookKeys.placeDocBuckets(*client, {book.id, server.address(), server.pin()}, device, plan, state, keys));
  }

  // Starts from the saved state and an empty key map, like a caller with nothing in memory.
  std::optional<std::string> place(std::vector<BookDoc> docs) {
    Json now = state();
    BucketKeys keys;
    return place(std::move(docs), now, keys);
  }
};

TEST(DocGrantRows, RecordedRowsExtrasThenThisDeviceAndTheOwnerForcedToWrite) {
  // d1 appears twice and ends as one write row in its first place. The "|admin" id, the empty id
  // and d3 with its empty cap fall out, while "me" and "own" rise from read to write. Of the
  // extras only d4 is new, so it comes last.
  const std::vector<DocDeviceGrant> recorded{{"d1", "read"}, {"d2", "write"}, {"d1", "write"}, {"a|admin", "write"},
                                             {"", "read"},   {"d3", ""},      {"me", "read"},  {"own", "read"}};
  EXPECT_EQ(docGrantRows({"d2", "d4", "x|admin", ""}, recorded, std::string("own"), "me"),
            (std::vector<DocDeviceGrant>{{"d1", "write"}, {"d2", "write"}, {"me", "write"}, {"own", "write"},
                                         {"d4", "write"}}));
  EXPECT_EQ(docGrantRows({}, {}, std::nullopt, "me"), (std::vector<DocDeviceGrant>{{"me", "write"}}));
}

TEST(DocBuckets, AKeyGoesOnlyToHeldCardsWhileTheOwnerAndThisDeviceAlwaysWrite) {
  DocRig rig;
  Json state = rig.state();
  BucketKeys keys;
  ASSERT_EQ(rig.place({docOf("doc-1")}, state, keys), std::nullopt);
  const std::optional<std::string> created = rig.server.bucketCreation("book1", "doc-1");
  ASSERT_TRUE(created);
  const Json body = Json::parse(*created);
  EXPECT_EQ(body["grants"], Json::parse("[{\"device_id\":\"" + rig.device.id + "\",\"cap\":\"write\"},"
                                        "{\"device_id\":\"" + rig.member.id + "\",\"cap\":\"write\"}]"));
  EXPECT_EQ(body["member_grants"], Json::parse(R"([{"member_id":"m-1","cap":"write"}])"));
  for (const SyncDevice& device : {rig.device, rig.member}) {
    const std::optional<std::string> wrap = rig.server.wrappedKey("book1", "doc-1", device.id);
    ASSERT_TRUE(wrap);
    // Each device opens its wrap with its own seed, and both must yield the key the caller was
    // given.
    EXPECT_EQ(bytesToBase64(*openSyncWrap(device.encSeed, *base64ToBytes(*wrap))), keys.at("doc-1"));
  }
  EXPECT_FALSE(rig.server.wrappedKey("book1", "doc-1", rig.stranger.id));
  const Json saved = rig.state();
  EXPECT_EQ(saved["doc_buckets"], Json({"doc-1"}));
  EXPECT_EQ(saved["deks"]["doc-1"], keys.at("doc-1"));
  // Placed once: the next round sends nothing for it.
  const int before = rig.server.requests();
  ASSERT_EQ(rig.place({docOf("doc-1")}, state, keys), std::nullopt);
  EXPECT_EQ(rig.server.requests(), before);
}

TEST(DocBuckets, ABucketAnotherDeviceMadeIsPlacedAndTheKeyMadeForItForgotten) {
  DocRig rig;
  ASSERT_EQ(rig.place({docOf("doc-1")}), std::nullopt);
  // The server keeps the bucket while the client forgets it, so the next placement meets one that
  // already exists.
  runSync(rig.client->secrets().saveBook("book1", Json::object()));  // as a second device of the book sees it
  Json state = rig.state();
  BucketKeys keys;
  ASSERT_EQ(rig.place({docOf("doc-1")}, state, keys), std::nullopt);
  // The bucket was created with the earlier key, so a new one left here would not match it.
  EXPECT_FALSE(keys.count("doc-1"));
  const Json saved = rig.state();
  EXPECT_EQ(saved["doc_buckets"], Json({"doc-1"}));
  EXPECT_FALSE(saved["doc_grants"].contains("doc-1"));
}

TEST(DocBuckets, ARefusedCreationStopsTheCallAndSavesNothing) {
  DocRig rig;
  rig.server.setBucketReply("book1", "doc-2", 500);
  Json state = rig.state();
  BucketKeys keys;
  // doc-1 comes before the refusal, yet no doc_buckets list is saved even for it, and doc-3 is
  // never sent.
  EXPECT_EQ(rig.place({docOf("doc-1"), docOf("doc-2"), docOf("doc-3")}, state, keys), std::optional<std::string>("refused"));
  EXPECT_FALSE(keys.count("doc-2"));
  EXPECT_FALSE(rig.server.bucketCreation("book1", "doc-3"));
  EXPECT_FALSE(rig.state().contains("doc_buckets"));
}

TEST(DocBuckets, OnlyClosedDocumentsWithTheirFilesAreSealedOnceAndRefusalsWaitForTheNextRound) {
  DocRig rig;
  const std::vector<BookDoc> docs{docOf("doc-open"), docOf("doc-back", BookDocStatus::returned),
                                  docOf("doc-done", BookDocStatus::done), docOf("doc-files", BookDocStatus::done, false),
                                  docOf("doc-void", BookDocStatus::voided), docOf("doc-skip", BookDocStatus::rejected)};
  ASSERT_EQ(rig.place(docs), std::nullopt);
  // Set after placing, since a forced reply also refuses a bucket's creation, as in the test
  // above.
  rig.server.setBucketReply("book1", "doc-void", 403);
  const DocSealResult first = runSync(sealSettledDocs(*rig.client, rig.book, docs, {"doc-skip"}));
  EXPECT_FALSE(first.error);
  for (const auto& [id, seals] : std::vector<std::pair<std::string, int>>{
           {"doc-open", 0}, {"doc-back", 0}, {"doc-done", 1}, {"doc-files", 0}, {"doc-void", 0}, {"doc-skip", 0}}) {
    EXPECT_EQ(rig.server.seals("book1", id), seals) << id;
  }
  const Json state = rig.state();
  EXPECT_EQ(state["doc_sealed"], Json({"doc-done"}));
  // Sealing lowers each saved row to read, the owner's included.
  for (const Json& row : state["doc_grants"]["doc-done"]) EXPECT_EQ(row["cap"], "read");
  EXPECT_EQ(rig.server.grantOf("book1", "doc-done", rig.member.id), "read");

  // Zero lifts the forced 403, and the empty skip set below lets doc-skip through. doc-done stays
  // at one seal because it is already listed in doc_sealed.
  rig.server.setBucketReply("book1", "doc-void", 0);
  EXPECT_FALSE(runSync(sealSettledDocs(*rig.client, rig.book, docs, {})).error);
  for (const auto& [id, seals] : std::vector<std::pair<std::string, int>>{
           {"doc-done", 1}, {"doc-void", 1}, {"doc-skip", 1}}) {
    EXPECT_EQ(rig.server.seals("book1", id), seals) << id;
  }

  // Unlike the 403, which is left for a later round without an error, a 500 is reported with the
  // document it struck.
  rig.server.setBucketReply("book1", "doc-files", 500);
  std::vector<BookDoc> ready = docs;
  // Index 3 is doc-files, so this depends on the order of docs above.
  ready[3].filesReady = true;
  const DocSealResult refused = runSync(sealSettledDocs(*rig.client, rig.book, ready, {}));
  EXPECT_EQ(refused.error, std::optional<std::string>("refused"));
  EXPECT_EQ(refused.docId, std::optional<std::string>("doc-files"));
}

}  // namespace
}  // namespace voma
