// The owner's devices of a book after the server's admin list and the roster.
#include <gtest/gtest.h>

#include "domain/pairing/device_code.h"
#include "domain/sync/owner_device_merge.h"

namespace voma {
namespace {

constexpr const char* kSelf = "d00000000000000aa";
constexpr const char* kAdmin = "d00000000000000bb";
constexpr const char* kOther = "d00000000000000cc";

struct Minter {
  int next = 0;
  std::function<std::string()> fn() {
    return [this] { return "od" + std::to_string(++next); };
  }
};

OwnerDevice device(std::string id, std::string book, std::string cloudId, std::string code = {}) {
  OwnerDevice d;
  d.id = std::move(id);
  d.bookId = std::move(book);
  d.cloudId = std::move(cloudId);
  d.deviceCode = std::move(code);
  return d;
}

TEST(OwnerDeviceMerge, AnUnknownAdminIsAddedOnce) {
  Minter mint;
  const OwnerDeviceSources sources{std::vector<std::string>{kAdmin, kSelf, "", kAdmin}, {}};
  const auto first = mergeOwnerDevices("b", {device("od0", "other-book", kOther)}, mint.fn(), kSelf,
                                       OwnerDeviceKind::phone, sources);
  EXPECT_TRUE(first.changed);
  ASSERT_EQ(first.devices.size(), 2u) << "this device and repeats are not added";
  const OwnerDevice& added = first.devices[1];
  EXPECT_EQ(added.id, "od1");
  EXPECT_EQ(added.bookId, "b");
  EXPECT_EQ(added.cloudId, kAdmin);
  EXPECT_EQ(added.deviceCode, deviceShortCode(kAdmin));
  EXPECT_EQ(added.name, "");
  EXPECT_EQ(added.kind, OwnerDeviceKind::phone);

  const auto again = mergeOwnerDevices("b", first.devices, mint.fn(), kSelf, OwnerDeviceKind::phone, sources);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.devices, first.devices);
}

TEST(OwnerDeviceMerge, DevicesNoLongerAdminsAreDroppedUnlessInvited) {
  Minter mint;
  OwnerDevice invited = device("od2", "b", "", "VOMA-INVI-TED0");
  invited.inviteExpiresAt = 1;
  OwnerDevice byCode = device("od3", "b", "", deviceShortCode(kAdmin));
  const auto merged = mergeOwnerDevices("b", {device("od1", "b", kOther), invited, byCode, device("od4", "x", kOther)},
                                        mint.fn(), kSelf, OwnerDeviceKind::phone,
                                        {std::vector<std::string>{kAdmin}, {}});
  EXPECT_TRUE(merged.changed);
  ASSERT_EQ(merged.devices.size(), 4u);
  EXPECT_TRUE(merged.devices[0].dropped);
  EXPECT_FALSE(merged.devices[1].dropped) << "an invitation is pending";
  EXPECT_FALSE(merged.devices[2].dropped) << "found by its short code";
  EXPECT_EQ(merged.devices[2].cloudId, kAdmin);
  EXPECT_FALSE(merged.devices[3].dropped) << "another book";
}

TEST(OwnerDeviceMerge, ADroppedDeviceComesBackAsAnAdminButNotThroughTheRoster) {
  Minter mint;
  OwnerDevice dropped = device("od1", "b", kAdmin);
  dropped.dropped = true;
  dropped.revoked = true;
  const auto roster = mergeOwnerDevices("b", {dropped}, mint.fn(), kSelf, OwnerDeviceKind::phone,
                                        {std::nullopt, {{kAdmin, "", "Tablet", "desktop"}}});
  EXPECT_FALSE(roster.changed);
  const auto admin = mergeOwnerDevices("b", {dropped}, mint.fn(), kSelf, OwnerDeviceKind::phone,
                                       {std::vector<std::string>{kAdmin}, {}});
  ASSERT_EQ(admin.devices.size(), 1u);
  EXPECT_FALSE(admin.devices[0].dropped);
  EXPECT_FALSE(admin.devices[0].revoked);
  EXPECT_EQ(admin.devices[0].deviceCode, deviceShortCode(kAdmin)) << "an empty code gets the short code";
}

TEST(OwnerDeviceMerge, RosterEntries) {
  Minter mint;
  OwnerDevice named = device("od1", "b", kAdmin, "VOMA-OLD0-CODE");
  named.name = "My phone";
  const std::vector<OwnerRosterEntry> roster{{kAdmin, " VOMA-NEW0-CODE ", "Laptop", "desktop"},
                                             {kOther, "  ", "  Tablet ", "tablet"},
                                             {kSelf, "", "Me", "desktop"},
                                             {"", "", "no id", "phone"}};
  const auto merged = mergeOwnerDevices("b", {named}, mint.fn(), kSelf, OwnerDeviceKind::phone, {std::nullopt, roster});
  EXPECT_TRUE(merged.changed);
  ASSERT_EQ(merged.devices.size(), 2u) << "this device and entries without an id are ignored";
  EXPECT_EQ(merged.devices[0].deviceCode, "VOMA-NEW0-CODE");
  EXPECT_EQ(merged.devices[0].kind, OwnerDeviceKind::desktop);
  EXPECT_EQ(merged.devices[0].name, "My phone") << "its own name stays";
  EXPECT_EQ(merged.devices[1].deviceCode, deviceShortCode(kOther)) << "blank code: short code of the id";
  EXPECT_EQ(merged.devices[1].kind, OwnerDeviceKind::phone) << "unknown kind";
  EXPECT_EQ(merged.devices[1].name, "Tablet");
  EXPECT_EQ(merged.devices[1].cloudId, kOther);

  const auto onlyAdmins = mergeOwnerDevices("b", {}, mint.fn(), kSelf, OwnerDeviceKind::phone,
                                            {std::vector<std::string>{kAdmin}, roster});
  ASSERT_EQ(onlyAdmins.devices.size(), 1u) << "with an admin list, roster entries outside it are skipped";
  EXPECT_EQ(onlyAdmins.devices[0].deviceCode, "VOMA-NEW0-CODE");
  EXPECT_EQ(onlyAdmins.devices[0].name, "Laptop");
}

}  // namespace
}  // namespace voma
