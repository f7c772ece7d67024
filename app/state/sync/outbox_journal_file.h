#pragma once
// The file that holds the outbox's journal, one line per record, beside the
// preferences it belongs to. Reading and storing may run on a worker.
#include <QSettings>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace voma {

QString outboxJournalPath(const QSettings& preferences);

// The journal's lines; none when there is no journal yet.
std::optional<std::vector<std::string>> readOutboxJournal(const QString& path);

// Appends the lines, or with `whole` replaces the journal by them at once;
// throws when they could not be stored.
void storeOutboxJournal(const QString& path, const std::vector<std::string>& lines, bool whole);

}  // namespace voma
