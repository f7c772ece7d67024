#pragma once
// The outbox as the preferences' journal holds it, in its whole stored form.
#include <QSettings>

#include "domain/common/json.h"
#include "state/sync/outbox_journal_file.h"
#include "state/sync/sync_outbox.h"

namespace voma::tests {

inline Json storedOutbox(const QSettings& preferences) {
  SyncOutbox outbox;
  outbox.loadJournal(readOutboxJournal(outboxJournalPath(preferences)).value_or(std::vector<std::string>{}));
  return Json::parse(outbox.outboxText());
}

}  // namespace voma::tests
