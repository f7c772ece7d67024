#include "state/activity/book_activity.h"

#include <algorithm>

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

namespace {

// Newest first; rows of one time in the order they were gathered in, which the
// sources and places give without a buffer for a stable sort. No two rows are
// equal, so one order fits: merged rows stand where a full sort puts them. An
// object rather than a function, so that the sort inlines it.
constexpr auto newerFirst = [](const ActivityEntry& a, const ActivityEntry& b) {
  if (a.atMs != b.atMs) return a.atMs > b.atMs;
  if (a.source != b.source) return a.source < b.source;
  if (a.first != b.first) return a.first < b.first;
  return a.second < b.second;
};

bool isTxRow(const ActivityEntry& entry) {
  return entry.source == ActivitySource::txRecord || entry.source == ActivitySource::liveTx;
}

bool listed(const Tx& tx, const std::string& bookId) {
  return tx.bookId == bookId && !(tx.docId && !tx.docId->empty());
}

// How many notifications a few merged changes may span; more are gathered again.
constexpr std::size_t kMostNoted = 16;
// Rows merged one by one, and the room a gathering keeps for them.
constexpr std::size_t kFewRows = 64;
// A row holds a record's place in its entry, or an event's in its document, in
// 24 bits: the records or events past that many are not listed.
constexpr std::uint32_t kSecondPlaces = (1u << 24) - 1;

// The place of the first listed row at or after `place`; `repeat`, the first
// repeat not stepped over yet, follows along.
std::size_t listedFrom(const ActivityGathering& gathering, std::size_t place, std::size_t& repeat) {
  while (repeat < gathering.repeats.size() && gathering.repeats[repeat] == place) {
    ++place;
    ++repeat;
  }
  return place;
}

}  // namespace

const ActivityEntry& ActivityGathering::row(std::size_t row) const {
  // Repeat j stands after repeats[j] - j listed rows, a count that never falls:
  // the row stands after every repeat with at most `row` listed rows before it.
  std::size_t low = 0;
  std::size_t high = repeats.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (repeats[middle] - middle <= row) low = middle + 1;
    else high = middle;
  }
  return sorted[row + low];
}

bool ActivityGathering::listsSameRowsAs(const ActivityGathering& other) const {
  if (rowCount() != other.rowCount()) return false;
  std::size_t mine = 0, theirs = 0, myRepeat = 0, theirRepeat = 0;
  for (std::size_t row = 0; row < rowCount(); ++row, ++mine, ++theirs) {
    mine = listedFrom(*this, mine, myRepeat);
    theirs = listedFrom(other, theirs, theirRepeat);
    if (!(sorted[mine] == other.sorted[theirs])) return false;
  }
  return true;
}

std::vector<ActivityEntry> BookActivity::entries(const std::string& bookId, std::string_view scope) const {
  ActivityGathering gathering = gather(bookId, std::string(scope));
  std::vector<ActivityEntry>& rows = gathering.sorted;
  std::size_t place = 0, repeat = 0;
  for (std::size_t row = 0; row < gathering.rowCount(); ++row, ++place) {
    place = listedFrom(gathering, place, repeat);
    rows[row] = rows[place];
  }
  rows.resize(gathering.rowCount());
  return std::move(rows);
}

void BookActivity::addTxRows(std::size_t place, const Tx& tx, const ActivityGathering& gathering,
                             const std::function<bool(const Tx&)>& sees, std::vector<ActivityEntry>& out) const {
  if (!listed(tx, gathering.bookId) || !sees(tx)) return;
  if (tx.records.empty()) {
    if (fits("tx", gathering.scope))
      out.push_back({.atMs = millisOf(tx.happenedAt), .first = placeOf(place), .source = ActivitySource::liveTx});
    return;
  }
  for (std::size_t r = 0; r < tx.records.size() && r <= kSecondPlaces; ++r) {
    const OpRecord& record = tx.records[r];
    if (fits(record.scope, gathering.scope))
      out.push_back({millisOf(record.at), placeOf(place), placeOf(r) & kSecondPlaces, ActivitySource::txRecord});
  }
}

void BookActivity::addBookRows(std::size_t from, const ActivityGathering& gathering,
                               std::vector<ActivityEntry>& out) const {
  const std::vector<OpRecord>& records = bookRecords(gathering.bookId);
  for (std::size_t r = from; r < records.size(); ++r) {
    if (fits(records[r].scope, gathering.scope))
      out.push_back({.atMs = millisOf(records[r].at), .first = placeOf(r), .source = ActivitySource::bookRecord});
  }
}

ActivityGathering BookActivity::gather(const std::string& bookId, const std::string& scope) const {
  const BookRows& rows = core_.rows();
  ActivityGathering gathering{bookId, scope, {}, {}, rows.transactions.size(), bookRecords(bookId).size(), notified_};
  std::vector<ActivityEntry>& out = gathering.sorted;
  out.reserve(rows.transactions.size() * 2 + gathering.bookRecordCount + kFewRows);

  const auto sees = members_.txVisibility(bookId);
  for (std::size_t t = 0; t < rows.transactions.size(); ++t) addTxRows(t, rows.transactions[t], gathering, sees, out);
  addBookRows(0, gathering, out);
  if (fits("doc", scope)) {
    for (std::size_t d = 0; d < rows.docs.size(); ++d) {
      const BookDoc& doc = rows.docs[d];
      if (doc.bookId != bookId || !seesDoc(bookId, doc)) continue;
      for (std::size_t e = 0; e < doc.events.size() && e <= kSecondPlaces; ++e)
        out.push_back({millisOf(doc.events[e].at), placeOf(d), placeOf(e) & kSecondPlaces, ActivitySource::docEvent});
    }
  }
  std::sort(out.begin(), out.end(), newerFirst);
  gathering.repeats = repeatsIn(bookId, out);
  return gathering;
}

void BookActivity::noteTxChange(const TxChange& change, std::size_t sizeBefore) {
  std::size_t sizeAfter = sizeBefore;
  if (!change.before) ++sizeAfter;
  if (!change.after && sizeAfter > 0) --sizeAfter;
  noted_.push_back({change, sizeBefore, sizeAfter, notified_});
  if (noted_.size() > kMostNoted) noted_.pop_front();
}

ActivityRefresh BookActivity::refresh(ActivityGathering& gathering) const {
  if (const auto count = notesToMerge(gathering)) return {true, mergeNotes(gathering, *count)};
  ActivityGathering fresh = gather(gathering.bookId, gathering.scope);
  const bool changed = !fresh.listsSameRowsAs(gathering);
  gathering = std::move(fresh);
  return {false, changed};
}

// The noted changes can be merged when they alone, one before each notification,
// are what happened since the rows were gathered; the entry list's sizes must
// chain from the gathering to now and the book's history may only have grown (a
// delete keeps the entry's records there).
std::optional<std::size_t> BookActivity::notesToMerge(const ActivityGathering& gathering) const {
  if (gathering.notified > notified_ || notified_ - gathering.notified > noted_.size()) return std::nullopt;
  const std::size_t count = notified_ - gathering.notified;
  std::uint64_t expected = gathering.notified;
  std::size_t size = gathering.txCount;
  for (auto note = noted_.end() - static_cast<std::ptrdiff_t>(count); note != noted_.end(); ++note, ++expected) {
    if (note->notified != expected || note->sizeBefore != size) return std::nullopt;
    size = note->sizeAfter;
  }
  if (size != core_.rows().transactions.size()) return std::nullopt;
  if (bookRecords(gathering.bookId).size() < gathering.bookRecordCount) return std::nullopt;
  return count;
}

// Merges the latest `count` noted changes into the rows; true when any row was
// taken out, moved to another place or added.
bool BookActivity::mergeNotes(ActivityGathering& gathering, std::size_t count) const {
  const auto sees = members_.txVisibility(gathering.bookId);
  std::vector<ActivityEntry>& sorted = gathering.sorted;
  const std::size_t sizeBefore = sorted.size();
  bool moved = false;
  std::vector<ActivityEntry> added;
  for (auto note = noted_.end() - static_cast<std::ptrdiff_t>(count); note != noted_.end(); ++note) {
    const TxChange& change = note->change;
    const auto place = placeOf(change.index);
    for (std::vector<ActivityEntry>* rowsNow : {&sorted, &added}) {
      if (change.before) std::erase_if(*rowsNow, [&](const ActivityEntry& e) { return isTxRow(e) && e.first == place; });
      // After a delete the later entries moved up one place; their order among the rows holds.
      if (change.after) continue;
      for (ActivityEntry& entry : *rowsNow) {
        if (!isTxRow(entry) || entry.first <= place) continue;
        --entry.first;
        moved = moved || rowsNow == &sorted;
      }
    }
    if (change.after) addTxRows(change.index, *change.after, gathering, sees, added);
  }
  addBookRows(gathering.bookRecordCount, gathering, added);
  const bool changed = moved || sorted.size() != sizeBefore || !added.empty();
  // A few rows go straight to their places: a merge would fill a buffer as long as all rows.
  if (added.size() <= kFewRows) {
    for (const ActivityEntry& row : added)
      sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), row, newerFirst), row);
  } else {
    std::sort(added.begin(), added.end(), newerFirst);
    const auto middle = sorted.insert(sorted.end(), added.begin(), added.end());
    std::inplace_merge(sorted.begin(), middle, sorted.end(), newerFirst);
  }
  if (changed) gathering.repeats = repeatsIn(gathering.bookId, sorted);
  gathering.txCount = core_.rows().transactions.size();
  gathering.bookRecordCount = bookRecords(gathering.bookId).size();
  gathering.notified = notified_;
  return changed;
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
// side by side after the sort: the first gathered is listed, the later ones are
// repeats.
std::vector<std::uint32_t> BookActivity::repeatsIn(const std::string& bookId,
                                                   const std::vector<ActivityEntry>& sorted) const {
  std::vector<std::uint32_t> repeats;
  std::vector<std::string> keysOfTime;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const bool startsTime = i == 0 || sorted[i - 1].atMs != sorted[i].atMs;
    const bool endsTime = i + 1 == sorted.size() || sorted[i + 1].atMs != sorted[i].atMs;
    if (startsTime && endsTime) continue;
    if (startsTime) keysOfTime.clear();
    std::string key = keyOf(bookId, sorted[i]);
    if (!key.empty() && std::find(keysOfTime.begin(), keysOfTime.end(), key) != keysOfTime.end()) {
      repeats.push_back(placeOf(i));
    } else {
      keysOfTime.push_back(std::move(key));
    }
  }
  return repeats;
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
