#pragma once
// How a book's sync status reads: the text of an error word, the activity icon and
// label of the storage chip and the status page, and which waiting items the page
// lists after a failure.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "l10n/app_localizations.h"

namespace voma {

// The user text of an error word, by its status class.
QString syncStatusText(const AppLocalizations& texts, const std::optional<std::string>& word);

struct SyncActivity {
  bool visible = false;                  // a run has lasted long enough to show
  std::optional<std::string> lastError;  // the last error word
  bool hasPending = false;               // items wait in the outbox
  bool hasFailNotice = false;
  bool hasLastSync = false;              // a complete sync ever succeeded
};

// Outlined cloud icon names: "cloud_sync", "cloud_off", "cloud_queue", "cloud_upload",
// "cloud_done", "cloud".
QString syncActivityIcon(const SyncActivity& activity);
QString syncActivityLabel(const AppLocalizations& texts, const SyncActivity& activity);

// The pending keys in their order, then the notice's "cover" and "doc:" keys not
// listed yet; its other keys are dropped.
QStringList mergeSyncFailKeys(const QStringList& pending, const QStringList& noticeKeys);
// Nothing once the notice's book is gone.
QStringList visibleSyncFailKeys(bool bookExists, const QStringList& pending, const QStringList& noticeKeys);

}  // namespace voma
