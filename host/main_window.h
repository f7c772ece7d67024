#pragma once
// The main window: 1280 × 720 logical pixels at 10,10, titled "Voma" for a Chinese
// user interface and "VOMA" otherwise, shown only once its content is ready so
// that no empty window flashes up.
#include <QQuickView>

namespace voma {

class MainWindow : public QQuickView {
 public:
  MainWindow();

  // Restores and raises the window; one asked for before the window is shown is
  // carried out when it is.
  void bringToFront();

 private:
  void showWhenReady_();

  bool activationPending_ = false;
};

}  // namespace voma
