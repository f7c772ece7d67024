/*
 * Checks who gets which access bucket and with what rights, as seen from one device of a book.
 * Each test starts from ownedBook, changes one input at a time and asks the same functions again,
 * so a later expectation often depends on the changes made before it. The inputs are plain values
 * and two callbacks, with no server or store involved.
 */
#include <gtest/gtest.h>

#include "domain/pairing/device_code.h"
#include "domain/sync/access_material.h"

namespace voma {
namespace {

const std::string kMe = "d00000000000000aa";
// 44 characters with one padding sign, the Base64 length of 32 bytes.
const std::string kKey32 = std::string(43, 'A') + "=";

// The same id goes into the device and into its card's payload; an expiry of 0 is the default, for
// a device without an open invite.
MemberDevice deviceOf(const std::string& id, std::int64_t inviteExpiresAt = 0) {
  return MemberDevice{id, DeviceCard{id, "human", kKey32, kKey32}.payload(), inviteExpiresAt};
}

Person personOf(const std::string& id, MemberRole role, std::vector<MemberDevice> devices) {
  Person person;
  person.id = id;
  person.name = id;
  person.role = role;
  person.devices = std::move(devices);
  return person;
}

// A book this device owns: the owner with this device, a phone of the owner with
// an open invite and a device also bound to member m-1; m-1 with its own device.
BookAccessInputs ownedBook() {
  BookAccessInputs in;
  in.bookId = "b1";
  in.deviceId = kMe;
  in.meOwns = true;
  in.meManages = true;
  in.members = {personOf("own", MemberRole::owner,
                         {deviceOf(kMe), deviceOf("d00000000000000b1", 5000), deviceOf("d00000000000000c1")}),
                personOf("m-1", MemberRole::member, {deviceOf("d00000000000000c1"), deviceOf("d00000000000000d1")})};
  // Shows each document to everyone; the document test replaces it to hide one.
  in.docVisible = [](const Person&, const BookDoc&) { return true; };
  return in;
}

std::vector<std::string> bucketsOf(const std::vector<MemberAclPlain>& entries) {
  std::vector<std::string> ids;
  for (const MemberAclPlain& entry : entries) ids.push_back(entry.bucketId);
  return ids;
}

TEST(AccessMaterial, EachMemberDeviceGetsItsMembersListAndAnInvitedDeviceWaitsForItsKey) {
  BookAccessInputs in = ownedBook();
  EXPECT_TRUE(ownAclPlain(in));
  // The shared device gets only m-1's list; the invited phone nothing yet.
  EXPECT_EQ(bucketsOf(memberAclEntries(in)),
            (std::vector<std::string>{"acl-d00000000000000c1", "acl-d00000000000000d1"}));
  // Once its bucket is keyed, the phone gets a list although its invite is still open.
  in.keyedBuckets = {"acl-d00000000000000b1"};
  EXPECT_EQ(bucketsOf(memberAclEntries(in)), (std::vector<std::string>{"acl-d00000000000000b1", "acl-d00000000000000c1",
                                                                       "acl-d00000000000000d1"}));
  // Enrolling outweighs both cases: b1 is left out although keyed, and d1 although it has no open
  // invite.
  in.enrollingDevices = {"d00000000000000b1", "d00000000000000d1"};
  EXPECT_EQ(bucketsOf(memberAclEntries(in)), (std::vector<std::string>{"acl-d00000000000000c1"}));

  in.meOwns = false;  // a manager's device: no own material, the members' lists only
  in.enrollingDevices.clear();
  // keyedBuckets still names the phone's bucket, yet its list is gone: it belongs to the owner,
  // and with meOwns off only m-1's two devices remain.
  EXPECT_FALSE(ownAclPlain(in));
  EXPECT_EQ(bucketsOf(memberAclEntries(in)),
            (std::vector<std::string>{"acl-d00000000000000c1", "acl-d00000000000000d1"}));
}

TEST(AccessMaterial, AnAccountIsKeyedByTheDeviceThatAddedIt) {
  BookAccessInputs in = ownedBook();
  OpRecord added;
  added.scope = "account";
  added.action = "add";
  added.subjectId = "acc-other";
  added.deviceId = "d00000000000000c1";
  // The record is copied into the list, so reusing added below leaves the first one as it was.
  in.records = {added};
  added.subjectId = "acc-mine";
  added.deviceId = kMe;
  in.records.push_back(added);
  EXPECT_FALSE(keysAccount(in, "acc-other"));
  EXPECT_TRUE(keysAccount(in, "acc-mine"));
  EXPECT_TRUE(keysAccount(in, "acc-unrecorded"));  // the owner's, in a book it did not join
  // A keyed bucket is enough, even for an account that another device added.
  in.keyedBuckets = {"acc-other"};
  EXPECT_TRUE(keysAccount(in, "acc-other"));
  // Without the right to manage, even the account this device added is refused.
  in.meManages = false;
  EXPECT_FALSE(keysAccount(in, "acc-mine"));
  in.meManages = true;
  // Joining the book turns the answer for an unrecorded account to no; root, set below with joined
  // still on, turns it back to yes.
  in.joined = true;
  EXPECT_FALSE(keysAccount(in, "acc-unrecorded"));
  in.root = true;
  EXPECT_TRUE(keysAccount(in, "acc-unrecorded"));
}

// Read needs both a closed status and a digest on the server: doc-2 has both, doc-1 is pending,
// and doc-3 is done but has no digest. The rows come back ordered by id although docs lists doc-2
// first.
TEST(AccessMaterial, AClosedDocumentOnTheServerIsReadAndOneStillMovingIsWritten) {
  BookAccessInputs in = ownedBook();
  BookDoc done;
  done.id = "doc-2";
  done.bookId = "b1";
  done.status = BookDocStatus::done;
  BookDoc open = done;
  open.id = "doc-1";
  open.status = BookDocStatus::pending;
  BookDoc unsynced = done;
  unsynced.id = "doc-3";
  in.docs = {done, open, unsynced};
  // Taken from the very documents in the list, so the digests match; doc-3 is left out on purpose.
  in.syncedDocDigests = {{"doc-2", docSyncDigest(done)}, {"doc-1", docSyncDigest(open)}};
  // A reference into in.members, valid because nothing below resizes that vector.
  const Person& member = in.members[1];
  EXPECT_EQ(docAccessFor(in, member),
            (std::vector<GrantRow>{{"write", "doc-1"}, {"read", "doc-2"}, {"write", "doc-3"}}));
  // With the last argument true, doc-3 drops out, as it has no synced digest.
  EXPECT_EQ(docAccessFor(in, member, true), (std::vector<GrantRow>{{"write", "doc-1"}, {"read", "doc-2"}}));
  // Files still pending keep doc-2 on write, although it is closed and its digest matches.
  in.docFilesPending = [](const BookDoc& doc) { return doc.id == "doc-2"; };
  EXPECT_EQ(docAccessFor(in, member, true), (std::vector<GrantRow>{{"write", "doc-1"}, {"write", "doc-2"}}));
  in.docVisible = [](const Person&, const BookDoc& doc) { return doc.id != "doc-1"; };
  EXPECT_EQ(docAccessFor(in, member, true), (std::vector<GrantRow>{{"write", "doc-2"}}));
}

// The print must be the same for the same inputs, or an unchanged book would look changed. An
// alias moves both the print and the shape; the second half checks this by clearing the alias
// again.
TEST(AccessMaterial, TheFingerprintFollowsMembersButNotEntries) {
  BookAccessInputs in = ownedBook();
  const std::string before = accessPrint(in);
  EXPECT_EQ(accessPrint(in), before);
  in.members[1].alias = "Ann";
  EXPECT_NE(accessPrint(in), before);
  const std::string shape = accessShape(in);
  in.members[1].alias = std::nullopt;
  EXPECT_NE(accessShape(in), shape);
}

TEST(AccessMaterial, AccessBucketIdsOfMembersAndOfTheOwner) {
  BookAccessInputs in = ownedBook();
  // A device with an empty id, known only by its code, adds no bucket to the expected ids.
  in.members.push_back(personOf("m-2", MemberRole::member, {MemberDevice{"", "VOMA-AAAA-BBBB", 0}}));
  in.creatorDevice = "d00000000000000e1";
  OwnerDevice revoked;
  revoked.bookId = "b1";
  revoked.cloudId = "d00000000000000f1";
  revoked.revoked = true;
  in.ownerDevices = {revoked};
  EXPECT_EQ(memberAclIds(in), (std::set<std::string>{"acl-d00000000000000c1", "acl-d00000000000000d1"}));
  // Order counts in this list: this device, the creator's device, the owner's other devices, then
  // the separately recorded one, which is kept although revoked. The shared device c1 appears here
  // and among the members' ids.
  EXPECT_EQ(ownerAclIds(in), (std::vector<std::string>{"acl-" + kMe, "acl-d00000000000000e1", "acl-d00000000000000b1",
                                                       "acl-d00000000000000c1", "acl-d00000000000000f1"}));
}

}  // namespace
}  // namespace voma
