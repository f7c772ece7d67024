#include "widgets/save_target.h"

#include <QDir>
#include <QFileInfo>

namespace voma {
namespace {

// A file URL, or the bare absolute path the drawn dialog gives for a typed name.
std::optional<QString> localPathOf(const QUrl& url) {
  if (url.isLocalFile()) return url.toLocalFile();
  if (url.scheme().isEmpty() && !url.path().isEmpty() && QDir::isAbsolutePath(url.path())) return url.path();
  return std::nullopt;
}

}  // namespace

std::optional<QString> savePathInFolder(const QUrl& chosen, const QUrl& folder) {
  const std::optional<QString> path = localPathOf(chosen);
  const std::optional<QString> folderPath = localPathOf(folder);
  if (!path || !folderPath) return std::nullopt;
  const QString target = QDir::cleanPath(*path);
  const QFileInfo info(target);
  const QString name = info.fileName();
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
  // The folder compared as the file system sees it, so that "a/../b" or a
  // linked folder cannot pass for the one the user chose.
  const QString shownFolder = QFileInfo(QDir::cleanPath(*folderPath)).canonicalFilePath();
  if (shownFolder.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != shownFolder) return std::nullopt;
  // Written by renaming a new file over the name: a link would be followed
  // and a device or pipe replaced, so only a regular file or no file at all.
  if (info.isSymLink() || (info.exists() && !info.isFile())) return std::nullopt;
  return QDir(shownFolder).filePath(name);
}

}  // namespace voma
