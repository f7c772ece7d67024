// Error words of cloud operations, and bucket keys in text.
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/common/base64.h"
#include "domain/common/json.h"
#include "domain/sync/bucket_key_text.h"
#include "domain/sync/sync_words.h"

namespace voma {
namespace {

TEST(SyncWords, LocalDropAfterACloudError) {
  EXPECT_FALSE(cloudErrorAllowsLocalDrop(std::nullopt));
  // Blank words count as no usable answer, and the spaces around " locked " do not hide it. Case
  // does matter: "Locked" below is another word and allows the drop.
  for (const char* word : {"", "  ", " locked ", "left", "missing", "rekey"}) {
    EXPECT_FALSE(cloudErrorAllowsLocalDrop(std::string(word))) << word;
  }
  for (const char* word : {"connect", "forbidden", "Locked"}) EXPECT_TRUE(cloudErrorAllowsLocalDrop(std::string(word))) << word;
}

TEST(SyncWords, ShortErrorCode) {
  EXPECT_EQ(grantErrorCode(std::nullopt), "unknown");
  EXPECT_EQ(grantErrorCode(std::string("   ")), "unknown");
  EXPECT_EQ(grantErrorCode(std::string(" forbidden ")), "forbidden");
  EXPECT_EQ(grantErrorCode(std::string(40, 'x')), std::string(40, 'x'));
  // One character over the limit gives "unknown", not a shortened code.
  EXPECT_EQ(grantErrorCode(std::string(41, 'x')), "unknown");
  std::string wide;
  // Each of these characters takes three bytes in UTF-8, so the 40 make 120 bytes and would fail a
  // limit counted in bytes.
  for (int i = 0; i < 40; ++i) wide += "账";
  EXPECT_EQ(grantErrorCode(wide), wide) << "characters, not bytes";
}

TEST(BucketKeyText, OnlyBase64OfThirtyTwoBytes) {
  const std::string key(32, '\x07');
  EXPECT_EQ(bucketKeyFromBase64(base64Encode(key)), key);
  EXPECT_EQ(bucketKeyFromBase64(base64Encode(std::string(31, 'a'))), std::nullopt);
  EXPECT_EQ(bucketKeyFromBase64(base64Encode(std::string(33, 'a'))), std::nullopt);
  EXPECT_EQ(bucketKeyFromBase64(" " + base64Encode(key)), std::nullopt);
  // Three bytes of 0xfb encode as "+/v7", so both characters that differ between the alphabets
  // occur and get replaced below.
  std::string urlSafe = base64Encode(std::string(32, '\xfb'));
  std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
  std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');
  EXPECT_EQ(bucketKeyFromBase64(urlSafe), std::nullopt) << "URL-safe alphabet";
}

TEST(BucketKeyText, CatalogKeysBothWays) {
  const std::string key(32, 'k');
  const Json plain = catalogKeysSyncPlain({{"acl-d1", key}, {"acc-2", key}});
  // Compared as text, so order counts: acc-2 comes before acl-d1 although it was passed second.
  EXPECT_EQ(plain.dump(), R"({"kind":"catalog_keys","keys":{"acc-2":")" + base64Encode(key) + R"(","acl-d1":")" +
                              base64Encode(key) + R"("}})");
  // Each entry added here is dropped for a reason of its own: a name that is not taken despite a
  // good key, a key of five bytes, a number in place of text, and a slash in the id. The two good
  // entries survive beside them.
  Json pulled = plain;
  pulled["keys"]["header"] = base64Encode(key);
  pulled["keys"]["acc-short"] = base64Encode("short");
  pulled["keys"]["acc-num"] = 5;
  pulled["keys"]["acl-bad/id"] = base64Encode(key);
  EXPECT_EQ(catalogKeysFromPlain(pulled), (std::map<std::string, std::string>{{"acc-2", key}, {"acl-d1", key}}));
}

}  // namespace
}  // namespace voma
