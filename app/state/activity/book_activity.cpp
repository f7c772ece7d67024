#include "state/activity/book_activity.h"

#include <algorithm>
#include <unordered_set>

#include "state/members/book_members.h"
#include "state/state_core.h"

namespace voma {
namespace {

std::int64_t millisOf(TimePoint at) { return Clock::toMillis(at); }

std::uint32_t placeOf(std::size_t index) { return static_cast<std::uint32_t>(index); }

// Rows whose key was already seen are dropped, the first one wins; then rows
// of another scope than the chosen one.
class ActivityGate {
 public:
  ActivityGate(std::string_view scope, std::size_t expected) : scope_(scope) { records_.reserve(expected); }

  bool passRecord(const OpRecord& record) {
    if (!record.id.empty() && !records_.insert(record.id).second) return false;
    return fits(record.scope);
  }
  bool passLive(const Tx& tx) {
    if (!live_.insert(tx.id).second) return false;
    return fits("tx");
  }
  bool passEvent(const BookDoc& doc, const BookDocEvent& event) {
    std::string key = doc.id + ":" + std::to_string(millisOf(event.at)) + ":" + event.action + ":" + event.actorId;
    if (!events_.insert(std::move(key)).second) return false;
    return fits("doc");
  }

 private:
  bool fits(std::string_view scope) const { return scope_.empty() || scope == scope_; }

  std::string_view scope_;
  std::unordered_set<std::string_view> records_;
  std::unordered_set<std::string_view> live_;
  std::unordered_set<std::string> events_;
};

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
  ActivityGate gate(scope, out.capacity());

  const auto sees = members_.txVisibility(bookId);
  for (std::size_t t = 0; t < rows.transactions.size(); ++t) {
    const Tx& tx = rows.transactions[t];
    if (tx.bookId != bookId || (tx.docId && !tx.docId->empty()) || !sees(tx)) continue;
    if (tx.records.empty()) {
      if (gate.passLive(tx)) out.push_back({millisOf(tx.happenedAt), ActivitySource::liveTx, placeOf(t), 0});
      continue;
    }
    for (std::size_t r = 0; r < tx.records.size(); ++r) {
      const OpRecord& record = tx.records[r];
      if (gate.passRecord(record)) out.push_back({millisOf(record.at), ActivitySource::txRecord, placeOf(t), placeOf(r)});
    }
  }
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (gate.passRecord(records[r])) out.push_back({millisOf(records[r].at), ActivitySource::bookRecord, placeOf(r), 0});
  }
  for (std::size_t d = 0; d < rows.docs.size(); ++d) {
    const BookDoc& doc = rows.docs[d];
    if (doc.bookId != bookId || !seesDoc(bookId, doc)) continue;
    for (std::size_t e = 0; e < doc.events.size(); ++e) {
      if (gate.passEvent(doc, doc.events[e]))
        out.push_back({millisOf(doc.events[e].at), ActivitySource::docEvent, placeOf(d), placeOf(e)});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const ActivityEntry& a, const ActivityEntry& b) { return a.atMs > b.atMs; });
  return out;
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
