/*
 * Lists the rows of one book and kind by rowid and reads them back in spans, singly or all at
 * once. The constructor takes the places, and with Marks::listed the ids and nonces, in one
 * transaction on watch_, which then stays open to notice later writes. spans() cuts the places
 * into runs, and read() fetches a run through a borrowed SpanReader, so that threads share just
 * the idle list under its lock. Spans may see different states of the vault, so
 * changedSinceListing() is to be asked after the reads.
 */
#include "domain/vault/row_listing.h"

#include <algorithm>
#include <limits>

#include "domain/vault/sqlite_db.h"

namespace voma {
namespace {

// handOut takes these columns by number, so their order must stay; callers append further
// conditions and the ordering.
constexpr const char* kLiveRows =
    "SELECT id, v, nonce, mac, cipher, rowid FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0";

std::int64_t dataVersion(SqliteDb& db) {
  auto stmt = db.prepare("PRAGMA data_version");
  return stmt.step() ? stmt.integer(0) : 0;
}

void handOut(SqliteStatement& stmt, const RowListing::EachRow& eachRow) {
  while (stmt.step()) {
    // A row whose id is not text is passed over, so a read can hand out fewer rows than the query
    // matches.
    if (!stmt.isText(0)) continue;
    eachRow({stmt.integer(5), stmt.textView(0), stmt.integer(1), stmt.textView(2), stmt.textView(3),
             stmt.textView(4)});
  }
}

// A listed row's place and where its id and nonce were kept while listing.
struct Listed {
  std::int64_t place = 0;
  std::size_t start = 0;
  std::uint32_t idLength = 0;
  std::uint32_t nonceLength = 0;
};

// The listed rows by rising place. The index hands them out by id; a book's places
// mostly lie close together, so they are then put in order through a table of the
// places between the lowest and the highest instead of sorted.
void orderByPlace(std::vector<Listed>& listed) {
  constexpr std::size_t kDenseSpread = 4;
  constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
  if (listed.size() < 2) return;
  const auto [lowest, highest] = std::minmax_element(
      listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.place < b.place; });
  const std::int64_t low = lowest->place;
  const auto range = static_cast<std::uint64_t>(highest->place - low) + 1;
  // For example, 1000 rows at places 5 to 3004 range over 3000 places, within 4 * 1000, and go
  // through the table; at places 5 to 5004 they are sorted, as the table would be mostly gaps. The
  // second test keeps row numbers distinct from kNoRow.
  if (range > listed.size() * kDenseSpread || listed.size() >= kNoRow) {
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.place < b.place; });
    return;
  }
  // A place is a row id: no two rows share one.
  std::vector<std::uint32_t> rowAt(range, kNoRow);
  for (std::size_t n = 0; n < listed.size(); ++n) {
    rowAt[static_cast<std::size_t>(listed[n].place - low)] = static_cast<std::uint32_t>(n);
  }
  std::vector<Listed> ordered;
  ordered.reserve(listed.size());
  for (const std::uint32_t n : rowAt) {
    if (n != kNoRow) ordered.push_back(listed[n]);
  }
  listed = std::move(ordered);
}

}  // namespace

// A connection with its prepared statement, lent to one read at a time. db must stay declared
// before statement, which is prepared on it and has to be destroyed first.
struct RowListing::SpanReader {
  explicit SpanReader(const std::filesystem::path& vault)
      : db(vault, SqliteDb::Mode::readOnly),
        statement(db.prepare(std::string(kLiveRows) + " AND rowid BETWEEN ? AND ? ORDER BY rowid")) {}

  SqliteDb db;
  SqliteStatement statement;
};

RowListing::RowListing(std::filesystem::path vault, std::string bookId, std::string kind, Marks marks)
    : vault_(std::move(vault)),
      bookId_(std::move(bookId)),
      kind_(std::move(kind)),
      withMarks_(marks),
      watch_(std::make_unique<SqliteDb>(vault_, SqliteDb::Mode::readOnly)) {
  // The version and the listing come from one state of the vault.
  watch_->exec("BEGIN");
  dataVersion_ = dataVersion(*watch_);
  if (withMarks_ == Marks::listed) {
    listWithMarks();
  } else {
    listPlaces();
  }
  watch_->exec("COMMIT");
}

// The places in rising order, from an index that holds them so.
void RowListing::listPlaces() {
  auto stmt = watch_->prepare("SELECT rowid FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0 ORDER BY rowid");
  stmt.bind(1, bookId_).bind(2, kind_);
  while (stmt.step()) places_.push_back(stmt.integer(0));
}

// The ids and nonces are read from an index that holds them, without touching
// the rows, which hands them out by id.
void RowListing::listWithMarks() {
  std::vector<Listed> listed;
  std::string kept;
  {
    auto stmt = watch_->prepare("SELECT rowid, id, nonce FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0");
    stmt.bind(1, bookId_).bind(2, kind_);
    while (stmt.step()) {
      if (!stmt.isText(1)) continue;
      const std::string_view id = stmt.textView(1);
      const std::string_view nonce = stmt.textView(2);
      listed.push_back({stmt.integer(0), kept.size(), static_cast<std::uint32_t>(id.size()),
                        static_cast<std::uint32_t>(nonce.size())});
      // The views end with the next step, so the bytes are copied; a row remembers an offset,
      // since kept may move as it grows.
      kept.append(id).append(nonce);
    }
  }
  orderByPlace(listed);
  places_.reserve(listed.size());
  markEnds_.reserve(listed.size() * 2);
  marks_.reserve(kept.size());
  // Two ends are stored per row: "ab" with nonce "xyz", then "c" with nonce "de", give marks_
  // "abxyzcde" and markEnds_ 2, 5, 6, 8, so idAt(1) is the one byte from 5 to 6, "c".
  for (const Listed& row : listed) {
    places_.push_back(row.place);
    marks_.append(kept, row.start, row.idLength);
    markEnds_.push_back(static_cast<std::uint32_t>(marks_.size()));
    marks_.append(kept, row.start + row.idLength, row.nonceLength);
    markEnds_.push_back(static_cast<std::uint32_t>(marks_.size()));
  }
}

RowListing::~RowListing() = default;

std::vector<RowSpan> RowListing::spans(std::size_t rowsPerSpan) const {
  std::vector<RowSpan> out;
  if (rowsPerSpan == 0) rowsPerSpan = 1;
  // Places 3, 4, 9, 10, 12 with two rows per span give 3 to 4, 9 to 10 and 12 to 12, the last with
  // one row.
  for (std::size_t start = 0; start < places_.size(); start += rowsPerSpan) {
    const std::size_t end = std::min(places_.size(), start + rowsPerSpan);
    out.push_back({places_[start], places_[end - 1], end - start});
  }
  return out;
}

std::unique_ptr<RowListing::SpanReader> RowListing::borrowReader() const {
  {
    const std::lock_guard lock(idleLock_);
    if (!idleReaders_.empty()) {
      std::unique_ptr<SpanReader> reader = std::move(idleReaders_.back());
      idleReaders_.pop_back();
      return reader;
    }
  }
  // Opened outside the lock, so a thread that needs a new connection does not hold up the others.
  return std::make_unique<SpanReader>(vault_);
}

void RowListing::returnReader(std::unique_ptr<SpanReader> reader) const {
  const std::lock_guard lock(idleLock_);
  idleReaders_.push_back(std::move(reader));
}

void RowListing::read(const RowSpan& span, const EachRow& eachRow) const {
  std::unique_ptr<SpanReader> reader = borrowReader();
  SqliteStatement& stmt = reader->statement;
  stmt.reset();
  // The places are bounds, not a list: a row added between them since the listing is handed out
  // too, so more than span.rows calls can come.
  stmt.bind(1, bookId_).bind(2, kind_).bind(3, span.first).bind(4, span.last);
  handOut(stmt, eachRow);
  // A read that failed leaves its connection behind.
  stmt.reset();
  returnReader(std::move(reader));
}

void RowListing::readAll(const EachRow& eachRow) const { readLiveRows(vault_, bookId_, kind_, eachRow); }

void readLiveRows(const std::filesystem::path& vault, std::string_view bookId, std::string_view kind,
                  const RowListing::EachRow& eachRow) {
  SqliteDb db(vault, SqliteDb::Mode::readOnly);
  auto stmt = db.prepare(std::string(kLiveRows) + " ORDER BY rowid");
  stmt.bind(1, bookId).bind(2, kind);
  handOut(stmt, eachRow);
}

// Asked on watch_ because data_version values compare only within one connection. Another
// connection's commit changes it whatever it wrote, so a change to another book counts too.
bool RowListing::changedSinceListing() const { return dataVersion(*watch_) != dataVersion_; }

// Keeps a reference to the listing and asks it for book and kind at each read, so the listing must
// outlive the reader.
PlaceReader::PlaceReader(const RowListing& listing)
    : listing_(listing),
      db_(std::make_unique<SqliteDb>(listing.vault(), SqliteDb::Mode::readOnly)),
      statement_(std::make_unique<SqliteStatement>(db_->prepare(std::string(kLiveRows) + " AND rowid = ?"))) {}

PlaceReader::~PlaceReader() = default;

// Book, kind and deleted = 0 are checked beside the rowid, so a place whose row was deleted or now
// belongs to another book gives false.
bool PlaceReader::read(std::int64_t place, const RowListing::EachRow& eachRow) {
  statement_->reset();
  statement_->bind(1, listing_.bookId()).bind(2, listing_.kind()).bind(3, place);
  bool found = false;
  handOut(*statement_, [&](const SealedRowView& row) {
    found = true;
    eachRow(row);
  });
  return found;
}

}  // namespace voma
