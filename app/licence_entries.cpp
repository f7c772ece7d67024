#include "licence_entries.h"

#include <QFile>

namespace voma {
namespace {

QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const char* const kViewerNote =
    "The document viewer carries these rendering engines and fonts:\n"
    "SheetJS Community Edition (Apache License 2.0)\n"
    "docx-preview (Apache-2.0), with the viewer's colour and theme fixes\n"
    "PPTXjs (MIT), with the viewer's font, glyph and layout fixes\n"
    "JSZip and jQuery (MIT)\n"
    "D3 (ISC)\n"
    "NVD3 (Apache-2.0)\n"
    "PDFium, distributed through the PDF renderer under its own notices\n"
    "Carlito, Caladea, Liberation, Noto Sans Math and Noto Sans Symbols 2 (SIL OFL 1.1)\n"
    "DejaVu Sans (Bitstream Vera / Public Domain)\n";

}  // namespace

std::vector<LicenceEntry> licenceEntries(const QString& assetsFolder) {
  // Both font texts are read before the list is handed out.
  const QString sc = readText(assetsFolder + QStringLiteral("/fonts/NotoSansSC-OFL.txt"));
  const QString sans = readText(assetsFolder + QStringLiteral("/fonts/NotoSans-OFL.txt"));
  return {
      {{QStringLiteral("Noto Sans SC")}, sc},
      {{QStringLiteral("Noto Sans")}, sans},
      {{QStringLiteral("offline_document_viewer rendering engines")}, QString::fromUtf8(kViewerNote)},
  };
}

}  // namespace voma
