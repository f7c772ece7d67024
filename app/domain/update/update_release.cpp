/*
 * Turns a feed's JSON manifest into a WindowsUpdateRelease or throws without returning a partial
 * one. parse reads the fields in a fixed order and helpers check them and give them their final
 * form, so the first bad field decides which failure is seen.
 */
#include "domain/update/update_release.h"

#include <QRegularExpression>

#include "domain/common/json.h"
#include "domain/update/app_version.h"
#include "domain/update/update_failure.h"

namespace voma {
namespace {

bool isSecureOrigin(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port(443) == b.port(443);
}

QUrl installerUrl(const std::string& written, const QUrl& manifestUrl) {
  // The checks apply to the resolved address, because a relative one shows its host only after
  // resolving.
  const QUrl resolved = manifestUrl.resolved(QUrl(QString::fromStdString(written)));
  if (!isSecureOrigin(manifestUrl) || !isSecureOrigin(resolved) || !sameOrigin(resolved, manifestUrl) ||
      !resolved.userInfo().isEmpty()) {
    throw UpdateFailure("Update must come from the configured HTTPS origin");
  }
  return resolved;
}

QString digestOf(const std::string& written) {
  static const QRegularExpression kDigest(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  const QString digest = QString::fromStdString(written);
  if (!kDigest.match(digest).hasMatch()) throw UpdateFailure("Invalid update checksum or size");
  return digest.toLower();
}

std::int64_t sizeOf(const Json& value) {
  if (!value.is_number_integer()) {
    throw UpdateFailure("Update manifest size must be an integer, not " + std::string(value.type_name()));
  }
  // An unsigned value is compared as unsigned, since reading it as signed is exact only once the
  // upper bound holds. The lower bound can then use the signed value.
  const bool inRange = value.is_number_unsigned() ? value.get<std::uint64_t>() <= std::uint64_t(kMaxInstallerBytes)
                                                  : value.get<std::int64_t>() <= kMaxInstallerBytes;
  if (!inRange || value.get<std::int64_t>() < 1) throw UpdateFailure("Invalid update checksum or size");
  return value.get<std::int64_t>();
}

QString notesOf(const Json& manifest) {
  const auto found = manifest.find("notes");
  // A null and an absent key both mean no notes.
  if (found == manifest.end() || found->is_null()) return QString();
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

WindowsUpdateRelease WindowsUpdateRelease::parse(const Json& manifest, const QUrl& manifestUrl) {
  const std::string version = manifest.at("version").get<std::string>();
  // Comparing the version with itself serves only to validate it: a malformed one throws here, and
  // the result is not needed.
  compareAppVersions(version, version);
  WindowsUpdateRelease release;
  release.version = QString::fromStdString(version);
  release.url = installerUrl(manifest.at("url").get<std::string>(), manifestUrl);
  release.sha256 = digestOf(manifest.at("sha256").get<std::string>());
  release.size = sizeOf(manifest.at("size"));
  release.notes = notesOf(manifest);
  return release;
}

}  // namespace voma
