#pragma once
// The attachment screens for the shots program: an entry of the sample book with a
// receipt photo, a PDF, a file of unknown kind, a CSV and a docx, its detail page,
// the viewer opened on each of the first three and the document viewer on the others.
#include <QQuickView>
#include <QString>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

// which: "detail" (the entry's page), "image", "pdf", "other" (the viewer on that file),
// "csv", "docx" (the document viewer on that file; drawn by the web engine pass),
// "share" (the viewer's choice of files to share) or "save" (the dialog that saves a copy).
std::function<void(QQuickView&)> attachScreen(std::function<AppState*()> sampleState, const QString& which);

}  // namespace voma::shots
