#pragma once
// The entry point of the application code, called by the host with its window and
// every command-line argument but the program name.
#include <QStringList>

class QQuickView;

namespace voma {

// Handles the command-line options and starts the application in view. Returns at
// once; the work runs on the event loop, and the purge ends the process itself.
Q_DECL_EXPORT void appMain(QQuickView& view, const QStringList& arguments);

}  // namespace voma
