#include "main_window.h"

#include "window_title.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include "win/title_bar_theme.h"
#include "win/window_front.h"
#endif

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
#ifdef Q_OS_WIN
  ApplyTitleBarTheme(reinterpret_cast<HWND>(winId()));
#endif
  if (activationPending_) bringToFront();
}

void MainWindow::bringToFront() {
  if (!isVisible()) {
    activationPending_ = true;
    return;
  }
  activationPending_ = false;
#ifdef Q_OS_WIN
  // Windows may refuse the foreground; the helper then flashes the taskbar button.
  BringWindowToFront(reinterpret_cast<HWND>(winId()));
#else
  if (windowStates() & Qt::WindowMinimized) setWindowStates(windowStates() & ~Qt::WindowMinimized);
  raise();
  requestActivate();
#endif
}

#ifdef Q_OS_WIN
bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  const MSG* msg = static_cast<const MSG*>(message);
  if (msg->message == WM_SETTINGCHANGE || msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) {
    ApplyTitleBarTheme(msg->hwnd);
  }
  return QQuickView::nativeEvent(eventType, message, result);
}
#endif

}  // namespace voma
