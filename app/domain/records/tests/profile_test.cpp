/*
 * Exercises the local profile's JSON form, its sealing under a key, the seal's file in the book
 * store, payee image files and private temporary files. One sample profile goes to JSON and back,
 * into a seal and out again, and through the store's file, and is compared whole at the end of
 * each trip. Opening a bad seal gives an empty result, whereas reading a wrongly typed profile
 * member directly throws. The tests that touch the disk each work in a QTemporaryDir of their own,
 * so they share no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>

#include <fstream>

#include "domain/vault/book_store.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/platform/private_temp.h"
#include "domain/crypto/profile_seal.h"
#include "domain/common/record_errors.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {
namespace fs = std::filesystem;

// Two different keys of equal length, so that a seal made under one can be tried under the other.
const Bytes kDeviceKey(32, 1);
const Bytes kAppKey(32, 2);

LocalProfile sampleProfile() {
  LocalProfile profile;
  profile.name = "Анна 王";
  profile.icon = "cat";
  profile.color = 0xff00ff00;
  profile.payees = {ReimbursePayee::fromJson(Json{{"id", "pay-1"}, {"name", "Bob"}})};
  // The first cloud ends in an empty member and the second in "cloud-9", which covers both the
  // omitted and the written form of cloudId.
  profile.clouds = {SavedCloud{"c-1", "Home", "https://h.example", "pin", "tok", ""},
                    SavedCloud{"c-2", "Club", "https://c.example", "pin2", "tok2", "cloud-9"}};
  return profile;
}

TEST(LocalProfileTest, JsonFormsAndDefaults) {
  const LocalProfile profile = sampleProfile();
  const Json json = profile.toJson();
  // Comparing the dumped text pins the key order as well as the values, and shows that an empty
  // cloudId leaves no key.
  EXPECT_EQ(json["clouds"][0].dump(), R"({"id":"c-1","name":"Home","url":"https://h.example","pin":"pin","token":"tok"})");
  EXPECT_EQ(json["clouds"][1]["cloudId"], "cloud-9");
  EXPECT_EQ(LocalProfile::fromJson(json), profile);

  // A null name, an object in place of the cloud list and a number in place of the payee list all
  // fall back to defaults.
  const LocalProfile empty = LocalProfile::fromJson(Json{{"name", nullptr}, {"clouds", {{"id", "x"}}}, {"payees", 3}});
  EXPECT_EQ(empty, LocalProfile{});
  EXPECT_EQ(empty.color, 4279979326);
  EXPECT_EQ(empty.icon, "user");
  // The 5 is dropped and the object beside it is kept, so one cloud remains.
  EXPECT_EQ(LocalProfile::fromJson(Json{{"clouds", Json::array({{{"id", "a"}}, 5})}}).clouds.size(), 1u);
  // Tolerance ends at single members: a color given as text or a url given as a number throws.
  EXPECT_THROW(LocalProfile::fromJson(Json{{"color", "red"}}), RecordTypeError);
  EXPECT_THROW(SavedCloud::fromJson(Json{{"url", 1}}), RecordTypeError);
}

TEST(LocalProfileTest, SealOpensOnlyUnderItsKey) {
  const std::string seal = sealLocalProfile(kDeviceKey, sampleProfile(), false);
  const Json parsed = Json::parse(seal);
  EXPECT_EQ(parsed["v"], 1);
  EXPECT_EQ(parsed["kind"], "device");
  EXPECT_EQ(openLocalProfile(seal, kDeviceKey), sampleProfile());
  EXPECT_FALSE(openLocalProfile(seal, kAppKey));
  // The kind is a hint only: the key decides.
  Json relabelled = parsed;
  relabelled["kind"] = "app";
  EXPECT_EQ(openLocalProfile(relabelled.dump(), kDeviceKey), sampleProfile());
  // The last argument chooses the written kind: false gave "device" above, true gives "app".
  EXPECT_EQ(Json::parse(sealLocalProfile(kAppKey, {}, true))["kind"], "app");
}

TEST(LocalProfileTest, DamagedSealsOpenToNothing) {
  const std::string badColor = R"({"color":"red"})";
  const std::string cloudsObject = R"({"clouds":{"id":"c"}})";
  // Wraps any text under the right key in a well-formed envelope, so a failure to open comes from
  // the content and not from the key.
  const auto sealOf = [](const std::string& text) {
    return Json{{"v", 1}, {"kind", "device"}, {"wrap", BookCrypto::wrapKey(kDeviceKey, Bytes(text.begin(), text.end()))}}
        .dump();
  };
  // The first five are broken at the envelope. The last two unwrap correctly but hold a list, or a
  // color of the wrong type, whose type error must end as an empty result.
  for (const std::string& seal : {std::string("not json"), std::string("[]"), std::string(R"({"v":1})"),
                                  std::string(R"({"wrap":""})"), std::string(R"({"wrap":5})"), sealOf("[1]"),
                                  sealOf(badColor)}) {
    EXPECT_FALSE(openLocalProfile(seal, kDeviceKey)) << seal;
  }
  const auto opened = openLocalProfile(sealOf(cloudsObject), kDeviceKey);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->clouds.empty());
}

TEST(LocalProfileTest, SealFileRoundTrip) {
  test::ensureQtApp();
  QTemporaryDir dir;
  BookStorePaths paths;
  paths.appSupportDir = fs::path(dir.path().toStdString()) / "support";
  paths.documentsDir = fs::path(dir.path().toStdString()) / "docs";
  auto store = test::runTask(BookStore::open(std::make_shared<MemorySecretStore>(), paths));
  EXPECT_FALSE(store->readProfileSeal());
  // Deleting when no seal exists must pass quietly.
  store->deleteProfileSeal();
  const std::string first = sealLocalProfile(store->deviceKey(), sampleProfile(), false);
  // The second write replaces the first seal with a different one and the third puts it back, so
  // the read below proves that writing over an existing file works.
  store->writeProfileSeal(first);
  store->writeProfileSeal(sealLocalProfile(store->deviceKey(), LocalProfile{}, false));
  store->writeProfileSeal(first);
  EXPECT_EQ(store->readProfileSeal(), first);
  EXPECT_EQ(openLocalProfile(*store->readProfileSeal(), store->deviceKey()), sampleProfile());
  // Written through a temporary file and a rename: nothing else is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(paths.documentsDir), fs::directory_iterator()), 1);
  store->deleteProfileSeal();
  EXPECT_FALSE(store->readProfileSeal());
}

TEST(LocalProfileTest, PayeeImageFiles) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("payee.png").toStdString();
  // The stream is a temporary that closes at the end of this statement, so the bytes are on file
  // before the read below.
  std::ofstream(path, std::ios::binary) << "png!";
  EXPECT_EQ(readPayeeImageFile(path), (Bytes{'p', 'n', 'g', '!'}));
  // An empty path, a missing file and a directory each give an empty result, not an exception.
  EXPECT_FALSE(readPayeeImageFile(""));
  EXPECT_FALSE(readPayeeImageFile(dir.filePath("missing").toStdString()));
  EXPECT_FALSE(readPayeeImageFile(dir.path().toStdString()));
  deletePayeeImageFile(path);
  // Deleting again, or with an empty path, must not throw.
  deletePayeeImageFile(path);
  deletePayeeImageFile("");
  EXPECT_FALSE(fs::exists(path));
}

TEST(PrivateTempTest, FilesArePrivateAndNeverReused) {
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  const fs::path a = writePrivateTempFile(".pdf", Bytes{'x'}, base);
  const fs::path b = writePrivateTempFile(".pdf", Bytes{'y'}, base);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), b.parent_path());
  struct stat info {};
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: owner read and write
  // only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(a.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder someone else could read is refused rather than used.
  chmod(a.parent_path().c_str(), 0755);
  EXPECT_THROW(writePrivateTempFile(".pdf", Bytes{'z'}, base), std::runtime_error);
  chmod(a.parent_path().c_str(), 0700);
}

}  // namespace
}  // namespace voma
