/*
 * Turns a document's events into plain maps that QML can draw without knowing the C++ types.
 * docTimelineRows() walks the events in their stored order and joins each with the acting member's
 * face and its own files, which fileRows() lists. Nothing is kept between calls, so a caller asks
 * again after the state changed.
 */
#include "features/docs/doc_timeline_rows.h"

#include "domain/common/date_text.h"
#include "features/book/op_actor_label.h"
#include "features/docs/doc_labels.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QVariantList fileRows(const std::vector<TxFile>& files) {
  QVariantList list;
  for (const TxFile& file : files) {
    list.append(QVariantMap{{"id", q(file.id)},
                            {"name", q(file.name)},
                            {"mime", q(file.mime)},
                            {"size", QVariant::fromValue(file.size)}});
  }
  return list;
}

QVariantList docTimelineRows(const AppState& state, const AppLocalizations& t, const BookDoc& doc,
                             const QString& locale) {
  const std::string tag = locale.toStdString();
  QVariantList rows;
  for (std::size_t i = 0; i < doc.events.size(); ++i) {
    const BookDocEvent& event = doc.events[i];
    // None when the actor is not among the members; the row then gets the default colour and the
    // "user" icon. An empty icon falls back the same way.
    const std::optional<Person> actor = state.members().person(event.actorId);
    // "last" is set on the final event alone; i + 1 is compared, so no size is subtracted.
    rows.append(QVariantMap{
        {"action", docEventLabel(t, q(event.action))},
        {"time", q(formatDateSkeleton(event.at, tag, "yMMMd")) + u' ' + q(formatDateSkeleton(event.at, tag, "Hm"))},
        {"actor", opActorLabel(state, t, event.actorId, doc.bookId, event.deviceId)},
        {"actorColor", QVariant::fromValue(static_cast<qint64>(actor ? actor->color : kDefaultMemberColor))},
        {"actorIcon", actor && !actor->icon.empty() ? q(actor->icon) : QStringLiteral("user")},
        {"note", q(event.note)},
        {"files", fileRows(docEventFiles(doc, event))},
        {"bookId", q(doc.bookId)},
        {"last", i + 1 == doc.events.size()}});
  }
  return rows;
}

}  // namespace voma
