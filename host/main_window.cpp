/*
 * Constructs the window hidden and shows it once its status turns Ready. A bringToFront() made
 * before then only sets a flag; showWhenReady_() sees it after show(), when the window is visible
 * and the call takes effect.
 */
#include "main_window.h"

#include "window_title.h"

namespace voma {

MainWindow::MainWindow() {
  setTitle(hostWindowTitle(QLocale::system()));
  setResizeMode(QQuickView::SizeRootObjectToView);
  setGeometry(10, 10, 1280, 720);
  connect(this, &QQuickView::statusChanged, this, [this](QQuickView::Status status) {
    if (status == QQuickView::Ready && !isVisible()) showWhenReady_();
  });
}

void MainWindow::showWhenReady_() {
  show();
  if (activationPending_) bringToFront();
}

void MainWindow::bringToFront() {
  if (!isVisible()) {
    activationPending_ = true;
    return;
  }
  activationPending_ = false;
  if (windowStates() & Qt::WindowMinimized) setWindowStates(windowStates() & ~Qt::WindowMinimized);
  raise();
  requestActivate();
}

}  // namespace voma
