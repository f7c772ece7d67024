#pragma once
// The frame's screens for the shots program: the book drawer over the sample
// book (with a second book beside it), the cover crop page over a sample photo,
// and the sheet of the frame's controls with a QR card.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

std::function<void(QQuickView&)> drawerScreen(std::function<AppState*()> sampleState);
void coverCropScreen(QQuickView& view);
void frameKitScreen(QQuickView& view);

}  // namespace voma::shots
