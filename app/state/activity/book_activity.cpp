#include "state/activity/book_activity.h"

#include <algorithm>
#include <tuple>

#include "state/members/book_members.h"
#include "state/state_core.h"

namespace voma {
namespace {

std::int64_t millisOf(TimePoint at) { return Clock::toMillis(at); }

std::uint32_t placeOf(std::size_t index) { return static_cast<std::uint32_t>(index); }

bool fits(std::string_view scope, std::string_view wanted) { return wanted.empty() || scope == wanted; }

}  // namespace

BookActivity::BookActivity(const StateCore& core, const BookMembers& members) : core_(core), members_(members) {}

const std::vector<OpRecord>& BookActivity::bookRecords(const std::string& bookId) const {
  static const std::vector<OpRecord> none;
  const auto& history = core_.rows().history;
  const auto found = history.find(bookId);
  return found == history.end() ? none : found->second;
}

std::vector<ActivityEntry> BookActivity::entries(const std::string& bookId, std::string_view scope) const {
  const BookRows& rows = core_.rows();
  const std::vector<OpRecord>& records = bookRecords(bookId);
  std::vector<ActivityEntry> out;
  out.reserve(rows.transactions.size() * 2 + records.size());

  const auto sees = members_.txVisibility(bookId);
  for (std::size_t t = 0; t < rows.transactions.size(); ++t) {
    const Tx& tx = rows.transactions[t];
    if (tx.bookId != bookId || (tx.docId && !tx.docId->empty()) || !sees(tx)) continue;
    if (tx.records.empty()) {
      if (fits("tx", scope)) out.push_back({millisOf(tx.happenedAt), ActivitySource::liveTx, placeOf(t), 0});
      continue;
    }
    for (std::size_t r = 0; r < tx.records.size(); ++r) {
      const OpRecord& record = tx.records[r];
      if (fits(record.scope, scope))
        out.push_back({millisOf(record.at), ActivitySource::txRecord, placeOf(t), placeOf(r)});
    }
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (fits(records[r].scope, scope))
      out.push_back({millisOf(records[r].at), ActivitySource::bookRecord, placeOf(r), 0});
  }
  if (fits("doc", scope)) {
    for (std::size_t d = 0; d < rows.docs.size(); ++d) {
      const BookDoc& doc = rows.docs[d];
      if (doc.bookId != bookId || !seesDoc(bookId, doc)) continue;
      for (std::size_t e = 0; e < doc.events.size(); ++e)
        out.push_back({millisOf(doc.events[e].at), ActivitySource::docEvent, placeOf(d), placeOf(e)});
    }
  }
  // Newest first; rows of one time in the order they were gathered in, which the
  // sources and places give without a buffer for a stable sort.
  std::sort(out.begin(), out.end(), [](const ActivityEntry& a, const ActivityEntry& b) {
    if (a.atMs != b.atMs) return a.atMs > b.atMs;
    return std::tie(a.source, a.first, a.second) < std::tie(b.source, b.first, b.second);
  });
  dropRepeats(bookId, out);
  return out;
}

std::string BookActivity::keyOf(const std::string& bookId, const ActivityEntry& entry) const {
  if (const OpRecord* record = recordOf(bookId, entry)) return record->id;
  if (const BookDocEvent* event = eventOf(entry)) {
    return "doc:" + docOf(entry)->id + ":" + std::to_string(entry.atMs) + ":" + event->action + ":" + event->actorId;
  }
  const Tx* tx = txOf(entry);
  return tx ? "live:" + tx->id : std::string();
}

// The copies of one row (a record an entry carries and the book keeps too, an
// entry listed twice, an event written twice) share its time, so they stand
// side by side after the sort: the first gathered stays.
void BookActivity::dropRepeats(const std::string& bookId, std::vector<ActivityEntry>& entries) const {
  std::size_t kept = 0;
  std::vector<std::string> keysOfTime;
  std::optional<std::int64_t> lastAt;  // read before its place may be written over
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool startsTime = lastAt != entries[i].atMs;
    const bool endsTime = i + 1 == entries.size() || entries[i + 1].atMs != entries[i].atMs;
    lastAt = entries[i].atMs;
    if (!(startsTime && endsTime)) {
      if (startsTime) keysOfTime.clear();
      std::string key = keyOf(bookId, entries[i]);
      if (!key.empty() && std::find(keysOfTime.begin(), keysOfTime.end(), key) != keysOfTime.end()) continue;
      keysOfTime.push_back(std::move(key));
    }
    entries[kept++] = entries[i];
  }
  entries.resize(kept);
}

const Tx* BookActivity::txOf(const ActivityEntry& entry) const {
  if (entry.source != ActivitySource::txRecord && entry.source != ActivitySource::liveTx) return nullptr;
  const auto& transactions = core_.rows().transactions;
  return entry.first < transactions.size() ? &transactions[entry.first] : nullptr;
}

const OpRecord* BookActivity::recordOf(const std::string& bookId, const ActivityEntry& entry) const {
  if (entry.source == ActivitySource::bookRecord) {
    const std::vector<OpRecord>& records = bookRecords(bookId);
    return entry.first < records.size() ? &records[entry.first] : nullptr;
  }
  const Tx* tx = entry.source == ActivitySource::txRecord ? txOf(entry) : nullptr;
  return tx && entry.second < tx->records.size() ? &tx->records[entry.second] : nullptr;
}

const BookDoc* BookActivity::docOf(const ActivityEntry& entry) const {
  if (entry.source != ActivitySource::docEvent) return nullptr;
  const auto& docs = core_.rows().docs;
  return entry.first < docs.size() ? &docs[entry.first] : nullptr;
}

const BookDocEvent* BookActivity::eventOf(const ActivityEntry& entry) const {
  const BookDoc* doc = docOf(entry);
  return doc && entry.second < doc->events.size() ? &doc->events[entry.second] : nullptr;
}

std::string BookActivity::scopeOf(const std::string& bookId, const ActivityEntry& entry) const {
  switch (entry.source) {
    case ActivitySource::liveTx: return "tx";
    case ActivitySource::docEvent: return "doc";
    default: break;
  }
  const OpRecord* record = recordOf(bookId, entry);
  return record ? record->scope : std::string();
}

std::string BookActivity::subjectOf(const std::string& bookId, const ActivityEntry& entry) const {
  if (entry.source == ActivitySource::docEvent) {
    const BookDoc* doc = docOf(entry);
    return doc ? doc->id : std::string();
  }
  const OpRecord* record = recordOf(bookId, entry);
  if (record && record->subjectId && !record->subjectId->empty()) return *record->subjectId;
  const Tx* tx = entry.source == ActivitySource::bookRecord ? nullptr : txOf(entry);
  return tx ? tx->id : std::string();
}

bool BookActivity::seesDoc(const std::string& bookId, const BookDoc& doc) const {
  if (members_.managesBook(bookId)) return true;
  const std::string me = members_.meOf(bookId).id;
  if (doc.applicantId == me || members_.canActOnDoc(doc)) return true;
  return std::any_of(doc.events.begin(), doc.events.end(), [&](const BookDocEvent& event) { return event.actorId == me; });
}

std::vector<OpRecord> BookActivity::recordsOf(const std::string& bookId, const std::string& scope,
                                              const std::string& subjectId) const {
  std::vector<OpRecord> found;
  if (scope == "tx") {
    const auto& transactions = core_.rows().transactions;
    const auto tx = std::find_if(transactions.begin(), transactions.end(),
                                 [&](const Tx& each) { return each.bookId == bookId && each.id == subjectId; });
    if (tx != transactions.end()) found = tx->records;
  } else {
    const bool bookItself = scope == "book" && subjectId.empty();
    for (const OpRecord& record : bookRecords(bookId)) {
      if (record.scope != scope) continue;
      const std::string subject = record.subjectId.value_or("");
      if (bookItself ? subject.empty() : subject == subjectId) found.push_back(record);
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const OpRecord& a, const OpRecord& b) { return a.at > b.at; });
  return found;
}

}  // namespace voma
