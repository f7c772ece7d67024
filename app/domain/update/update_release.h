#pragma once
// The newest release as the update feed's manifest announces it, read with every
// rule that keeps a manifest from sending the download anywhere but the feed.
#include <QString>
#include <QUrl>
#include <cstdint>

#include "domain/common/json_fwd.h"

namespace voma {

inline constexpr std::int64_t kMaxUpdateManifestBytes = 1'048'576;
inline constexpr std::int64_t kMaxInstallerBytes = 524'288'000;

struct WindowsUpdateRelease {
  QString version;  // major.minor.patch+build, as the manifest wrote it
  QString sha256;   // 64 lower-case hexadecimal digits
  QString notes;    // "" when the manifest has none
  QUrl url;         // absolute, https, on the manifest's own origin
  std::int64_t size = 0;

  // Same version, digest and address: the same installer.
  bool sameInstaller(const WindowsUpdateRelease& other) const {
    return version == other.version && sha256 == other.sha256 && url == other.url;
  }

  // Throws UpdateFailure for a rule broken, or the JSON reader's own failure for a
  // key of the wrong type or missing.
  static WindowsUpdateRelease parse(const Json& manifest, const QUrl& manifestUrl);
};

}  // namespace voma
