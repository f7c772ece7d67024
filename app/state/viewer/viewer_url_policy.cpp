/*
 * Decides by resolved path whether an address lies in the workspace; navigation uses that test as
 * it is, and requests add blob addresses.
 */
#include "state/viewer/viewer_url_policy.h"

#include <QDir>
#include <QFileInfo>

namespace voma {
namespace {

// The path with "." and ".." resolved, and links too when the file exists.
QString resolvedPath(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

}  // namespace

QUrl viewerPageUrl(const QString& workspaceDir) { return QUrl::fromLocalFile(QDir(workspaceDir).filePath(QStringLiteral("viewer.html"))); }

bool isInsideWorkspace(const QUrl& url, const QString& workspaceDir) {
  // A named host would make it a share on another machine. An empty workspace path would leave "/"
  // as the prefix below, which every absolute path matches.
  if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || workspaceDir.isEmpty()) return false;
  const QString folder = resolvedPath(workspaceDir);
  const QString path = resolvedPath(url.toLocalFile());
  // The slash keeps out a sibling such as "ws-other" beside "ws"; the size check asks for a name
  // after it.
  return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

bool viewerMayNavigate(const QUrl& url, const QString& workspaceDir) { return isInsideWorkspace(url, workspaceDir); }

bool viewerMayRequest(const QUrl& url, const QString& workspaceDir) {
  return url.scheme() == QLatin1String("blob") || isInsideWorkspace(url, workspaceDir);
}

}  // namespace voma
