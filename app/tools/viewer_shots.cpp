/*
 * Builds a callback that loads a small wrapper page around the document viewer, hands it the
 * document for the chosen case, and pumps events until the viewer reaches an end state or the time
 * runs out. Documents come from the fixtures folder or are written on the spot into one temporary
 * folder, which also holds the wrapper page.
 */
#include "tools/viewer_shots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include "state/viewer/document_view_controller.h"
#include "tests/event_pump.h"

namespace voma::shots {
namespace {

// The page with the theme switch every shot sets.
constexpr char kWrapper[] = R"QML(import QtQuick
import Voma
DocumentViewerPage {
    property bool darkTheme: false
    onDarkThemeChanged: VomaColors.dark = darkTheme
    Component.onCompleted: VomaColors.dark = darkTheme
}
)QML";

// The folder is made on first use and removed with its contents when the static is destroyed at
// program exit, so paths handed out stay good for the whole run.
QTemporaryDir& shotFolder() {
  static QTemporaryDir folder;
  return folder;
}

// Writing a name again replaces the earlier contents, so each viewer screen can write its wrapper
// page under the same name.
QString writeShotFile(const QString& name, const QByteArray& bytes) {
  const QString path = shotFolder().filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

QString documentOf(ViewerShot shot) {
  const QString fixtures = QStringLiteral(VOMA_VIEWER_FIXTURES "/");
  switch (shot) {
    case ViewerShot::csv: return fixtures + QStringLiteral("prices.csv");
    case ViewerShot::docx: return fixtures + QStringLiteral("receipt.docx");
    case ViewerShot::xlsx: return fixtures + QStringLiteral("ledger.xlsx");
    case ViewerShot::pptx: return fixtures + QStringLiteral("quarter.pptx");
    case ViewerShot::text:
      return writeShotFile(QStringLiteral("notes.txt"),
                           QStringLiteral("Receipts for March\n\nTea and pastries, 42.50\n\u65e9\u9910 \u00b7 "
                                          "\u0417\u0430\u0432\u0442\u0440\u0430\u043a\n")
                               .toUtf8());
    // The document is the same receipt as in the docx case; only the render timeout set in
    // viewerScreen makes this case differ.
    case ViewerShot::timeout: return fixtures + QStringLiteral("receipt.docx");
    case ViewerShot::empty: return writeShotFile(QStringLiteral("empty.docx"), QByteArray());
    case ViewerShot::unsupported: return writeShotFile(QStringLiteral("archive.bin"), QByteArray("\x01\x02\x03\x04", 4));
  }
  return {};
}

}  // namespace

std::function<void(QQuickView&)> viewerScreen(ViewerShot shot) {
  return [shot](QQuickView& view) {
    // The wrapper page is loaded from disk, so the engine is told to look for imported modules in
    // the compiled-in resources too.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    const QString page = writeShotFile(QStringLiteral("ViewerShot.qml"), kWrapper);
    view.setSource(QUrl::fromLocalFile(page));
    // A page that did not load has no root object to ask for its controller.
    if (view.status() != QQuickView::Ready) return;
    auto* controller = qobject_cast<DocumentViewController*>(qvariant_cast<QObject*>(view.rootObject()->property("controller")));
    // A page given no time at all shows how a page that never answers ends.
    if (shot == ViewerShot::timeout) controller->setRenderTimeout(std::chrono::milliseconds(1));
    // The path is set after the timeout, so the short limit is already in place when the page
    // learns of its document.
    view.rootObject()->setProperty("filePath", documentOf(shot));
    // The web engine lays the page out only in a window on screen.
    view.show();
    // The wait is bounded at 20 seconds; after that the callback returns with the page as it
    // stands.
    const QDeadlineTimer limit(20000);
    while (!limit.hasExpired()) {
      const QString status = controller->property("status").toString();
      if (status == QLatin1String("ready") || status == QLatin1String("failed")) break;
      // Without the web engine the text is shown as soon as the workspace is there.
      if (status == QLatin1String("rendering") && view.rootObject()->property("textOnly").toBool()) break;
      pumpEvents();
    }
  };
}

}  // namespace voma::shots
