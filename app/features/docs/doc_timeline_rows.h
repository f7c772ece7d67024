#pragma once
// The rows of a document's timeline, the same wherever the timeline shows (the
// document's page, the page and the edit sheet of the entry it posted): per event,
// oldest first, its label, time, who acted (named so that the owner and this
// member's other devices read as such), that member's face, the note and the
// files that came with it.
#include <QString>
#include <QVariantList>

#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/tx.h"

namespace voma {

class AppState;
struct AppLocalizations;

// An entry's or an event's files as the pages list them: id, name, type and size.
QVariantList fileRows(const std::vector<TxFile>& files);

QVariantList docTimelineRows(const AppState& state, const AppLocalizations& texts, const BookDoc& doc,
                             const QString& locale);

}  // namespace voma
