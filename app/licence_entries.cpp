/*
 * Builds the licence list from two fixed tables: shipped files, whose licence texts are read from
 * the assets folder, and linked libraries, whose licences are just named. Nothing is cached, so
 * each call reads the files again.
 */
#include "licence_entries.h"

#include <QFile>

namespace voma {
namespace {

// A file that cannot be opened gives an empty text instead of an error, so its entry still appears
// in the list, under its name.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ShippedFile {
  const char* name;
  const char* licenceFile;  // in the assets folder
};

// The fonts and icon sets, as fonts.cmake copies them with their licences.
constexpr ShippedFile kShippedFiles[] = {
    {"Noto Sans CJK SC", "fonts/NotoSansSC-OFL.txt"},
    {"Noto Sans", "fonts/NotoSans-OFL.txt"},
    {"Tabler Icons", "fonts/tabler-icons-LICENSE.txt"},
    {"Phosphor Icons", "fonts/PhosphorDuotone-LICENSE.txt"},
    {"Cryptocurrency Icons", "crypto/cryptocurrency-icons-LICENSE.txt"},
    // The document viewer's rendering engines (scripts/viewer_engines.sh).
    {"JSZip", "viewer/licences/jszip-LICENSE.txt"},
    {"docx-preview", "viewer/licences/docx-preview-LICENSE.txt"},
    {"pptx-to-html", "viewer/licences/pptx-to-html-LICENSE.txt"},
};

// Here the licence is the text to show, not a path as in ShippedFile.
struct LinkedLibrary {
  const char* name;
  const char* licence;
};

// The libraries linked into the program.
constexpr LinkedLibrary kLinkedLibraries[] = {
    {"Qt 6", "GNU Lesser General Public License v3.0 (LGPL-3.0-only)"},
    {"QCoro", "MIT License"},
    {"Qt Keychain", "BSD 3-Clause License"},
    {"libsodium", "ISC License"},
    {"OpenSSL", "Apache License 2.0"},
    {"SQLite", "Public domain"},
    {"nlohmann/json", "MIT License"},
    {"simdjson", "Apache License 2.0"},
    {"ICU", "Unicode License v3"},
    {"ZXing-C++", "Apache License 2.0"},
    {"Qt WebEngine (Chromium)", "GNU Lesser General Public License v3.0, and the Chromium licences"},
};

}  // namespace

// Entries keep the order of the tables, shipped files first, so "Qt 6" follows "pptx-to-html".
std::vector<LicenceEntry> licenceEntries(const QString& assetsFolder) {
  std::vector<LicenceEntry> entries;
  for (const ShippedFile& shipped : kShippedFiles) {
    // The inner braces make a package list of one name. With the folder "assets", the second row
    // reads "assets/fonts/NotoSans-OFL.txt".
    entries.push_back({{QString::fromUtf8(shipped.name)},
                       readText(assetsFolder + QLatin1Char('/') + QString::fromUtf8(shipped.licenceFile))});
  }
  for (const LinkedLibrary& library : kLinkedLibraries) {
    entries.push_back({{QString::fromUtf8(library.name)}, QString::fromUtf8(library.licence)});
  }
  return entries;
}

}  // namespace voma
