#pragma once
// The attachment screens for the shots program: an entry of the sample book with a
// receipt photo, a PDF and a file of unknown kind, its detail page, and the viewer
// opened on each of the three.
#include <QQuickView>
#include <QString>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

// which: "detail" (the entry's page), or "image", "pdf", "other" (the viewer on that file).
std::function<void(QQuickView&)> attachScreen(std::function<AppState*()> sampleState, const QString& which);

}  // namespace voma::shots
