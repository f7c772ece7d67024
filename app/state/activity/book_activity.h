#pragma once
// The history of one book as its activity log lists it: the change records its
// entries carry, a row for each older entry without any, the book's own change
// records, and the events of the approval documents this member may see, newest
// first and narrowed to one scope. A row names what it shows by places in the
// state's rows, so a list of 100,000 records is gathered without copying them;
// the places hold until the state next notifies. After one entry is posted,
// edited or deleted, rows gathered before are brought up to date from that change
// alone: the same rows in the same order as a new gathering.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/op_record.h"
#include "domain/records/tx.h"
#include "state/figures/figure_walk.h"

namespace voma {

class BookMembers;
class StateCore;

enum class ActivitySource : std::uint8_t {
  txRecord,    // a change record an entry carries: entry place, record place
  liveTx,      // an entry without change records: entry place
  bookRecord,  // a change record of the book: record place
  docEvent,    // an event of an approval document: document place, event place
};

// 16 bytes: a long history's rows are written into fresh memory when a log opens.
struct ActivityEntry {
  std::int64_t atMs = 0;
  std::uint32_t first = 0;
  std::uint32_t second : 24 = 0;  // a record's or an event's place in its entry or document
  ActivitySource source : 8 = ActivitySource::bookRecord;
  bool operator==(const ActivityEntry&) const = default;
};
static_assert(sizeof(ActivityEntry) == 16);

// The rows of one book and scope, newest first, and what they were gathered
// from, so that a later change can be merged into them. The rows are held once,
// with their repeats still in: the log lists them by stepping over the places of
// the repeats.
struct ActivityGathering {
  std::string bookId;
  std::string scope;
  std::vector<ActivityEntry> sorted;
  std::vector<std::uint32_t> repeats;  // places in `sorted` of rows listed under an earlier place, ascending
  std::size_t txCount = 0;
  std::size_t bookRecordCount = 0;
  std::uint64_t notified = 0;  // the state's notifications counted when gathered

  // The rows as the log lists them: each repeat left out.
  std::size_t rowCount() const { return sorted.size() - repeats.size(); }
  const ActivityEntry& row(std::size_t row) const;
  bool listsSameRowsAs(const ActivityGathering& other) const;
};

// What bringing rows up to date took, and whether the listed rows differ after it.
struct ActivityRefresh {
  bool merged = false;  // else everything was gathered again
  // A merge that moved only repeats counts as a change too.
  bool rowsChanged = false;
  bool operator==(const ActivityRefresh&) const = default;
};

class BookActivity {
 public:
  BookActivity(const StateCore& core, const BookMembers& members);

  // The book's rows, newest first; an empty scope keeps every scope.
  std::vector<ActivityEntry> entries(const std::string& bookId, std::string_view scope) const;

  ActivityGathering gather(const std::string& bookId, const std::string& scope) const;
  // Brings rows up to date: when every notification since they were gathered
  // followed one noted entry change, those changes are merged in; otherwise (a
  // pull, a book switch, any other change) everything is gathered again.
  ActivityRefresh refresh(ActivityGathering& gathering) const;

  // Told by the state just before the notification of one posted, edited or
  // deleted entry; `sizeBefore` is the entry list's size before it.
  void noteTxChange(const TxChange& change, std::size_t sizeBefore);
  // Told by the state on each notification, held ones too.
  void noteNotified() { ++notified_; }

  // What an entry points at; none once the rows it was gathered from have changed shape.
  const Tx* txOf(const ActivityEntry& entry) const;
  const OpRecord* recordOf(const std::string& bookId, const ActivityEntry& entry) const;
  const BookDoc* docOf(const ActivityEntry& entry) const;
  const BookDocEvent* eventOf(const ActivityEntry& entry) const;
  // "tx", "doc", or the record's own scope.
  std::string scopeOf(const std::string& bookId, const ActivityEntry& entry) const;
  // The record's subject, else its entry's id; the document's id; else empty.
  std::string subjectOf(const std::string& bookId, const ActivityEntry& entry) const;

  // Who sees a document's events: a manager, its applicant, whoever may act on it
  // now, and whoever acted on it.
  bool seesDoc(const std::string& bookId, const BookDoc& doc) const;

  // Every change record of one subject, newest first: an entry's own records, the
  // book's records without subject for the book itself, else the book's records of
  // that scope and subject. An entry that is not in the book has none.
  std::vector<OpRecord> recordsOf(const std::string& bookId, const std::string& scope,
                                  const std::string& subjectId) const;

 private:
  const std::vector<OpRecord>& bookRecords(const std::string& bookId) const;
  // "live:" and the entry's id, the record's id, or the document event's own key.
  std::string keyOf(const std::string& bookId, const ActivityEntry& entry) const;
  std::vector<std::uint32_t> repeatsIn(const std::string& bookId, const std::vector<ActivityEntry>& sorted) const;
  void addTxRows(std::size_t place, const Tx& tx, const ActivityGathering& gathering,
                 const std::function<bool(const Tx&)>& sees, std::vector<ActivityEntry>& out) const;
  void addBookRows(std::size_t from, const ActivityGathering& gathering, std::vector<ActivityEntry>& out) const;
  std::optional<std::size_t> notesToMerge(const ActivityGathering& gathering) const;
  bool mergeNotes(ActivityGathering& gathering, std::size_t count) const;

  struct NotedChange {
    TxChange change;
    std::size_t sizeBefore = 0;
    std::size_t sizeAfter = 0;
    std::uint64_t notified = 0;  // the notification it came before
  };

  const StateCore& core_;
  const BookMembers& members_;
  std::uint64_t notified_ = 0;
  std::deque<NotedChange> noted_;  // the latest few, oldest first
};

}  // namespace voma
