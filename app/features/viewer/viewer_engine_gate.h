#pragma once
// Whether this process may show documents in the web engine, decided before the
// engine is set up. The engine's browser process ends the whole program when it
// cannot start its sandbox (always so as root), and documents are members' files
// from outside: they are never shown by an engine without its sandbox. Where the
// engine is refused, the viewer shows the document's text.
#include <QStringList>

namespace voma {

enum class ViewerEngineRefusal { none, rootAccount, noSandbox };

struct ViewerEngineFacts {
  bool root = false;
  bool sandboxSwitchedOff = false;  // by the engine's environment or command line
  bool userNamespaces = true;       // the sandbox's way in for a normal account
};

ViewerEngineRefusal viewerEngineRefusal(const ViewerEngineFacts& facts);

// The facts of this process; arguments are the program's command line.
ViewerEngineFacts viewerEngineFacts(const QStringList& arguments);

// Why this process did not set the web engine up, for the line above the
// document's text; none where it did (or where nobody decided, as in tests).
void setViewerWebEngineRefusal(ViewerEngineRefusal refusal);
ViewerEngineRefusal viewerWebEngineRefusal();

}  // namespace voma
