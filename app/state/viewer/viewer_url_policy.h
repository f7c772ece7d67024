#pragma once
// What the viewer page may reach: the files of its own workspace and nothing
// else. No network address, no other local file, no blank or data page.
#include <QString>
#include <QUrl>

namespace voma {

// The page's address, built from the local path so that spaces, "#", "%" and
// non-ASCII folder names survive.
QUrl viewerPageUrl(const QString& workspaceDir);

// A file address naming a file inside the workspace (after resolving "..", and
// links for files that exist).
bool isInsideWorkspace(const QUrl& url, const QString& workspaceDir);

// Where the page may navigate: only inside its workspace.
bool viewerMayNavigate(const QUrl& url, const QString& workspaceDir);

// What the page may load: files inside its workspace, and the blob addresses its
// own scripts made from data they already hold.
bool viewerMayRequest(const QUrl& url, const QString& workspaceDir);

}  // namespace voma
