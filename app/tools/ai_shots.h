#pragma once
// AI bookkeeping for the shots program, over the sample book: the settings page
// with one service in use and one ready, a service's own page, the session
// without a ready service, and the session with drafts (ready, incomplete,
// recorded), pins and a held file; over that session the attachment menu and the
// account picker of its pin.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class AiScreen { settings, provider, sessionNoModel, sessionDrafts, attachMenu, pinAccount };

std::function<void(QQuickView&)> aiScreen(std::function<AppState*()> sampleState, AiScreen screen);

}  // namespace voma::shots
