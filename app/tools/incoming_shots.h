#pragma once
// The incoming files' screens for the shots program: the pending badge over the
// sample book, the pending-attachments dialog with three files chosen, and the
// choice of the book that takes them, the notice that waits for the user and
// the question for a batch with nothing to attach.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

std::function<void(QQuickView&)> pendingBadgeScreen(std::function<AppState*()> sampleState);
std::function<void(QQuickView&)> pendingDialogScreen(std::function<AppState*()> sampleState);
// The intake's notice that stays until the user goes on from its action.
std::function<void(QQuickView&)> keptNoticeScreen(std::function<AppState*()> sampleState);
// A batch none of whose files can be attached: discard it or keep it for later.
std::function<void(QQuickView&)> emptyBatchScreen(std::function<AppState*()> sampleState);
std::function<void(QQuickView&)> chooseLedgerScreen(std::function<AppState*()> sampleState);

}  // namespace voma::shots
