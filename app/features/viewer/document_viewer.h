#pragma once
// The viewer page's object: it owns the document's controller and keeps the
// page's web view inside its workspace (every request and navigation is
// checked). One plain entry point for callers: set filePath.
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include "features/viewer/viewer_engine_gate.h"
#include "state/viewer/document_view_controller.h"

namespace voma {

// Answers only requests for files of the current workspace; once the viewer is
// gone, none. Owned by the web view's profile, which may outlive the viewer.
class ViewerRequestGuard : public QWebEngineUrlRequestInterceptor {
 public:
  ViewerRequestGuard(const DocumentViewController* controller, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), controller_(controller) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  QPointer<const DocumentViewController> controller_;
};

// Whether this process set up the web engine before its application object;
// without it the page shows the document's text only.
void setViewerWebEngineReady(bool ready);
bool viewerWebEngineReady();

class DocumentViewer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
  Q_PROPERTY(QString fileName READ fileName NOTIFY filePathChanged)
  Q_PROPERTY(QObject* controller READ controller CONSTANT)
  Q_PROPERTY(bool webEngine READ webEngine CONSTANT)
  // "userAccount" or "unavailable" when the engine was refused; empty otherwise.
  Q_PROPERTY(QString engineRefusal READ engineRefusal CONSTANT)

 public:
  explicit DocumentViewer(QObject* parent = nullptr);

  QString filePath() const { return filePath_; }
  void setFilePath(const QString& path);
  QString fileName() const;
  QObject* controller() { return &controller_; }
  bool webEngine() const { return viewerWebEngineReady(); }
  QString engineRefusal() const;

  // Installs the request guard on the web view's profile.
  Q_INVOKABLE void guardProfile(QObject* profile);
  Q_INVOKABLE bool mayNavigate(const QUrl& url) const;
  // The message text the page posted.
  Q_INVOKABLE void post(const QString& text) { controller_.receive(text); }

 signals:
  void filePathChanged();

 private:
  DocumentViewController controller_;
  QString filePath_;
};

}  // namespace voma
