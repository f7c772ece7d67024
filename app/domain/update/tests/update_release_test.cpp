/*
 * Feeds manifests to WindowsUpdateRelease::parse and checks both the release it builds and the way
 * it refuses. The tests start from the valid document of manifest() and change fields or the
 * feed's address, so a refusal can be put down to that change. Two kinds of refusal are kept
 * apart: UpdateFailure for a value that breaks a rule, and the JSON library's own exception for a
 * missing field or a text field of the wrong type.
 */
#include <gtest/gtest.h>

#include <optional>

#include "domain/common/json.h"
#include "domain/update/update_failure.h"
#include "domain/update/update_release.h"

namespace voma {
namespace {

const QUrl kManifestUrl(QStringLiteral("https://feed.example/updates/windows/latest.json"));
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

Json manifest() {
  // The installer address is relative, so it takes its scheme and host from whichever feed address
  // a test passes.
  return Json{{"version", "1.2.0+60"}, {"url", "/files/voma-1.2.0.exe"}, {"sha256", kDigest}, {"size", 1000}};
}

TEST(UpdateRelease, AGoodManifestGivesTheReleaseOnTheFeedsOrigin) {
  Json m = manifest();
  m["sha256"] = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  m["notes"] = "Faster reports";
  // A key that parse does not know must not make the manifest fail.
  m["extra"] = 7;
  const WindowsUpdateRelease release = WindowsUpdateRelease::parse(m, kManifestUrl);
  EXPECT_EQ(release.version, QStringLiteral("1.2.0+60"));
  EXPECT_EQ(release.url, QUrl(QStringLiteral("https://feed.example/files/voma-1.2.0.exe")));
  EXPECT_EQ(release.sha256.toStdString(), kDigest) << "kept lower-cased";
  EXPECT_EQ(release.size, 1000);
  EXPECT_EQ(release.notes, QStringLiteral("Faster reports"));
}

TEST(UpdateRelease, InstallerAddressesResolveAgainstTheManifest) {
  // A leading slash replaces the whole path, a bare name replaces only latest.json, and ".."
  // climbs from /updates/windows/ to /updates/. The last row has the same origin as the feed,
  // since host names ignore case and 443 is the default port of HTTPS.
  const std::pair<const char*, const char*> rows[] = {
      {"/files/a.exe", "https://feed.example/files/a.exe"},
      {"a.exe", "https://feed.example/updates/windows/a.exe"},
      {"../b.exe", "https://feed.example/updates/b.exe"},
      {"https://feed.example/c.exe", "https://feed.example/c.exe"},
      {"https://FEED.example:443/d.exe", "https://feed.example:443/d.exe"},
  };
  for (const auto& [written, resolved] : rows) {
    Json m = manifest();
    m["url"] = written;
    EXPECT_EQ(WindowsUpdateRelease::parse(m, kManifestUrl).url.toString(), QString::fromLatin1(resolved)) << written;
  }
}

// Every manifest the feed must never be able to send, with the failure it gets.
TEST(UpdateRelease, BrokenManifestsAreRefusedWithTheirReason) {
  const std::string origin = "Update must come from the configured HTTPS origin";
  const std::string sums = "Invalid update checksum or size";
  struct Row {
    const char* key;
    Json value;
    std::optional<std::string> failure;  // none: the JSON reader's own type failure
  };
  // The address rows each differ from the feed in one part of the origin or carry user
  // information. "//other.example/a.exe" has no scheme of its own and takes https from the feed,
  // so its host is what gives it away. The largest size is 2^64 - 1, which would read as -1 in a
  // signed type.
  const Row rows[] = {
      {"url", "https://other.example/a.exe", origin},
      {"url", "http://feed.example/a.exe", origin},
      {"url", "https://user:pw@feed.example/a.exe", origin},
      {"url", "https://user@feed.example/a.exe", origin},
      {"url", "//other.example/a.exe", origin},
      {"url", "https://feed.example:8443/a.exe", origin},
      {"url", "file:///C:/a.exe", origin},
      {"version", "1.2.0", "Invalid app version"},
      {"version", "1.2.0+x", "Invalid app version"},
      {"sha256", kDigest.substr(1), sums},
      {"sha256", kDigest + "0", sums},
      {"sha256", "g" + kDigest.substr(1), sums},
      {"size", 0, sums},
      {"size", -1, sums},
      {"size", 524'288'001, sums},
      {"size", Json(std::uint64_t(18446744073709551615ULL)), sums},
      {"version", 1, std::nullopt},
      {"sha256", nullptr, std::nullopt},
      {"url", nullptr, std::nullopt},
      {"notes", 5, std::nullopt},
  };
  for (const Row& row : rows) {
    Json m = manifest();
    // A null value leaves the key in place, so those rows test the type of the value and not its
    // absence.
    m[row.key] = row.value;
    try {
      WindowsUpdateRelease::parse(m, kManifestUrl);
      ADD_FAILURE() << "accepted " << row.key << " = " << row.value.dump();
    } catch (const UpdateFailure& failure) {
      // The fallback text equals no real failure, so a row that expects the JSON exception fails
      // if an UpdateFailure arrives instead.
      EXPECT_EQ(row.failure.value_or("a type failure"), failure.what()) << row.key << " = " << row.value.dump();
    } catch (const Json::exception&) {
      EXPECT_FALSE(row.failure) << row.key << " = " << row.value.dump();
    }
  }
}

TEST(UpdateRelease, SizeLimitsAndOptionalNotes) {
  Json m = manifest();
  // This is 500 MiB, the largest size accepted; one byte more is refused in the table above.
  m["size"] = 524'288'000;
  m["notes"] = nullptr;
  const WindowsUpdateRelease release = WindowsUpdateRelease::parse(m, kManifestUrl);
  EXPECT_EQ(release.size, 524'288'000);
  EXPECT_EQ(release.notes, QString());
  m["size"] = 1.5;
  EXPECT_THROW(WindowsUpdateRelease::parse(m, kManifestUrl), UpdateFailure) << "a fractional size";
  // The size is made valid again, which leaves the missing digest as the only thing wrong.
  m["size"] = 1;
  m.erase("sha256");
  EXPECT_THROW(WindowsUpdateRelease::parse(m, kManifestUrl), Json::exception) << "a missing digest";
}

TEST(UpdateRelease, AManifestNotServedOverHttpsTrustsNothing) {
  // The installer address resolves to the same plain HTTP origin, so the origins agree and it is
  // the demand for HTTPS that refuses it.
  EXPECT_THROW(WindowsUpdateRelease::parse(manifest(), QUrl(QStringLiteral("http://feed.example/latest.json"))),
               UpdateFailure);
}

}  // namespace
}  // namespace voma
