#pragma once
// Renders a QML page offscreen at a given size, language and theme into a PNG
// under the build folder, for tests that look at what a screen shows.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>
#include "tests/event_pump.h"

namespace voma::testing {

struct RenderOptions {
  QSize size{1280, 720};
  QString language = QStringLiteral("en");
  bool dark = false;
  int settleMs = 0;  // time for entrance animations before the picture is taken
};

// The folder the pictures go to.
inline QString renderFolder() { return QStringLiteral(VOMA_TEST_RENDER_DIR); }

// Renders the page; saves it as `name` (".png" added) in renderFolder() and
// returns it. A page that does not load gives a null image.
inline QImage renderQml(const QUrl& source, const RenderOptions& options, const QString& name) {
  // The page's language is the process's default locale only while it renders:
  // the tests after this one take their language from it too.
  struct DefaultLocaleKept {
    QLocale before;
    ~DefaultLocaleKept() { QLocale::setDefault(before); }
  } kept;
  QLocale::setDefault(QLocale(options.language));
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setGeometry(QRect(QPoint(0, 0), options.size));
  view.setSource(source);
  if (view.status() != QQuickView::Ready) return {};
  // Pages that know the theme take it from this property.
  if (view.rootObject()->property("darkTheme").isValid()) view.rootObject()->setProperty("darkTheme", options.dark);
  view.show();
  pumpEventsFor(options.settleMs);
  QImage image = view.grabWindow();
  QDir().mkpath(renderFolder());
  image.save(QDir(renderFolder()).filePath(name + QStringLiteral(".png")));
  return image;
}

}  // namespace voma::testing
