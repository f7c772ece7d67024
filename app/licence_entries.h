#pragma once
// The licence list the about page shows: the shipped text fonts with their OFL
// texts, then the document viewer's rendering engines.
#include <QString>
#include <QStringList>
#include <vector>

namespace voma {

struct LicenceEntry {
  QStringList packages;
  QString text;
};

// Reads the font licence texts from the assets folder; a missing text is empty.
std::vector<LicenceEntry> licenceEntries(const QString& assetsFolder);

}  // namespace voma
