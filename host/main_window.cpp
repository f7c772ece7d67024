#include "main_window.h"

namespace voma {

MainWindow::MainWindow() {
  setTitle(QStringLiteral("Voma"));
  setResizeMode(QQuickView::SizeRootObjectToView);
  setGeometry(10, 10, 1280, 720);
  connect(this, &QQuickView::statusChanged, this, [this](QQuickView::Status status) {
    if (status == QQuickView::Ready && !isVisible()) show();
  });
}

}  // namespace voma
