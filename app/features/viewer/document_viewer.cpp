/*
 * Joins a document's controller to the page that shows it. A newly set path goes to the
 * controller, and the web view's requests and navigations are both judged against the folder the
 * controller works in at that moment. A process-wide flag tells whether the web engine can be
 * used; it has to be set before a viewer is built, because the constructor reads it once to choose
 * the text-only display.
 */
#include "features/viewer/document_viewer.h"

#include <QFileInfo>
#include <QQuickWebEngineProfile>

#include "state/viewer/viewer_url_policy.h"
#include "state/viewer/viewer_workspace_root.h"
#include "theme/voma_fonts.h"

namespace voma {
namespace {

bool webEngineReady = false;

DocumentViewController::Setup viewerSetup() {
  DocumentViewController::Setup setup;
  setup.assets = std::filesystem::path((assetsFolder() + QStringLiteral("/viewer")).toStdString());
  setup.workspaceRoot = [] { return openViewerWorkspaceRoot(); };
  return setup;
}

}  // namespace

void setViewerWebEngineReady(bool ready) { webEngineReady = ready; }
bool viewerWebEngineReady() { return webEngineReady; }

void ViewerRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!controller_ || !viewerMayRequest(info.requestUrl(), controller_->workspaceDir())) info.block(true);
}

DocumentViewer::DocumentViewer(QObject* parent) : QObject(parent), controller_(viewerSetup()) {
  if (!viewerWebEngineReady()) controller_.showTextOnly();
}

QString DocumentViewer::engineRefusal() const {
  if (viewerWebEngineReady()) return {};
  switch (viewerWebEngineRefusal()) {
    case ViewerEngineRefusal::rootAccount: return QStringLiteral("userAccount");
    case ViewerEngineRefusal::noSandbox: return QStringLiteral("unavailable");
    case ViewerEngineRefusal::none: break;
  }
  return {};
}

void DocumentViewer::setFilePath(const QString& path) {
  if (path == filePath_) return;
  filePath_ = path;
  emit filePathChanged();
  // The path is stored and announced first, so fileName already answers for the new document when
  // it opens. An empty path opens nothing.
  if (!path.isEmpty()) controller_.openFile(path);
}

QString DocumentViewer::fileName() const { return QFileInfo(filePath_).fileName(); }

void DocumentViewer::guardProfile(QObject* profile) {
  if (auto* webProfile = qobject_cast<QQuickWebEngineProfile*>(profile)) {
    webProfile->setUrlRequestInterceptor(new ViewerRequestGuard(&controller_, webProfile));
  }
}

bool DocumentViewer::mayNavigate(const QUrl& url) const { return viewerMayNavigate(url, controller_.workspaceDir()); }

}  // namespace voma
