#include "domain/vault/row_listing.h"

#include "domain/vault/sqlite_db.h"

namespace voma {
namespace {

constexpr const char* kLiveRows = "SELECT id, v, nonce, mac, cipher FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0";

std::int64_t dataVersion(SqliteDb& db) {
  auto stmt = db.prepare("PRAGMA data_version");
  return stmt.step() ? stmt.integer(0) : 0;
}

void handOut(SqliteStatement& stmt, const RowListing::EachRow& eachRow) {
  while (stmt.step()) {
    if (!stmt.isText(0)) continue;
    eachRow({stmt.textView(0), stmt.integer(1), stmt.textView(2), stmt.textView(3), stmt.textView(4)});
  }
}

}  // namespace

RowListing::RowListing(std::filesystem::path vault, std::string bookId, std::string kind)
    : vault_(std::move(vault)),
      bookId_(std::move(bookId)),
      kind_(std::move(kind)),
      watch_(std::make_unique<SqliteDb>(vault_, SqliteDb::Mode::readOnly)) {
  // The version and the listing come from one state of the vault.
  watch_->exec("BEGIN");
  dataVersion_ = dataVersion(*watch_);
  {
    auto stmt = watch_->prepare(
        "SELECT rowid FROM blobs WHERE book_id = ? AND kind = ? AND deleted = 0 ORDER BY rowid");
    stmt.bind(1, bookId_).bind(2, kind_);
    while (stmt.step()) places_.push_back(stmt.integer(0));
  }
  watch_->exec("COMMIT");
}

RowListing::~RowListing() = default;

std::vector<RowSpan> RowListing::spans(std::size_t rowsPerSpan) const {
  std::vector<RowSpan> out;
  if (rowsPerSpan == 0) rowsPerSpan = 1;
  for (std::size_t start = 0; start < places_.size(); start += rowsPerSpan) {
    const std::size_t end = std::min(places_.size(), start + rowsPerSpan);
    out.push_back({places_[start], places_[end - 1], end - start});
  }
  return out;
}

void RowListing::read(const RowSpan& span, const EachRow& eachRow) const {
  SqliteDb db(vault_, SqliteDb::Mode::readOnly);
  auto stmt = db.prepare(std::string(kLiveRows) + " AND rowid BETWEEN ? AND ? ORDER BY rowid");
  stmt.bind(1, bookId_).bind(2, kind_).bind(3, span.first).bind(4, span.last);
  handOut(stmt, eachRow);
}

void RowListing::readAll(const EachRow& eachRow) const {
  SqliteDb db(vault_, SqliteDb::Mode::readOnly);
  auto stmt = db.prepare(std::string(kLiveRows) + " ORDER BY rowid");
  stmt.bind(1, bookId_).bind(2, kind_);
  handOut(stmt, eachRow);
}

bool RowListing::changedSinceListing() const { return dataVersion(*watch_) != dataVersion_; }

}  // namespace voma
