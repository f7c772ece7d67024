#pragma once
// The document viewer page for the shots program: each kind of document, and
// the failures, from the viewer's test samples.
#include <QQuickView>
#include <QString>
#include <functional>

namespace voma::shots {

enum class ViewerShot { csv, docx, xlsx, pptx, text, empty, unsupported, timeout };

std::function<void(QQuickView&)> viewerScreen(ViewerShot shot);

}  // namespace voma::shots
