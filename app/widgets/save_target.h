#pragma once
// Where a save dialog's answer may be written. Qt's own dialog (the one drawn
// where the system offers none) answers a typed name as a bare path rather
// than a file URL, and a typed name may climb out of the folder the dialog
// showed or name a link or a device; the answer is turned into a plain local
// path only when it stays inside that folder and names a regular file or none.
#include <QString>
#include <QUrl>
#include <optional>

namespace voma {

std::optional<QString> savePathInFolder(const QUrl& chosen, const QUrl& folder);

}  // namespace voma
