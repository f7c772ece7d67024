#pragma once
// The project's own list of what the application ships that others made: its
// fonts, its icon sets and the libraries linked into it, each with its licence.
// The fonts and icon sets carry their licence texts in the assets folder; the
// libraries are named with their licences. Keep it in step with fonts.cmake,
// scripts/icon_fonts.sh, scripts/viewer_engines.sh and the libraries the CMake files link.
#include <QString>
#include <QStringList>
#include <vector>

namespace voma {

struct LicenceEntry {
  QStringList packages;
  QString text;
};

// Reads the licence texts from the assets folder; a missing text is empty.
std::vector<LicenceEntry> licenceEntries(const QString& assetsFolder);

}  // namespace voma
