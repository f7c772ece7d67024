#pragma once
// The main window: 1280 × 720 logical pixels at 10,10, shown only once its content
// is ready so that no empty window flashes up.
#include <QQuickView>

namespace voma {

class MainWindow : public QQuickView {
 public:
  MainWindow();
};

}  // namespace voma
