#pragma once
// The activity log and the change-record page for the shots program, over the
// sample book once it holds an edited entry, a manual rate and a merchant: the
// whole log, the log narrowed to the book's own changes, and the edited entry's
// records.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class ActivityShot { log, bookFilter, entryRecords };

std::function<void(QQuickView&)> activityScreen(std::function<AppState*()> sampleState, ActivityShot shot);

}  // namespace voma::shots
