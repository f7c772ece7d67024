#pragma once
// The live rows of one book and kind, listed by their place in the vault so that
// they can be read in parts, each part on a worker through a read-only connection
// of its own, and opened where SQLite keeps them, without a copy.
// Parts read on connections of their own may see different states of the vault
// when it is written meanwhile; `changedSinceListing` tells, and a reader that
// sees a change lists again or reads every row in one statement.
// Only a reader that matches rows against copies made before (a ledger snapshot)
// needs each row's id and nonce: without them, a listing reads the places alone
// from an index that holds them in order, in a fraction of the time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

class SqliteDb;
class SqliteStatement;

// One live row as stored; its texts are valid only during the call that hands it out.
struct SealedRowView {
  std::int64_t place = 0;
  std::string_view id;
  std::int64_t version = 0;
  std::string_view nonce;
  std::string_view mac;
  std::string_view cipher;
};

// A run of listed rows by their places, both ends included.
struct RowSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::size_t rows = 0;
};

class RowListing {
 public:
  using EachRow = std::function<void(const SealedRowView&)>;
  // Whether each row's id and nonce are listed beside its place.
  enum class Marks { listed, skipped };

  // Lists the live rows. Blocking: made on a worker. Throws SqliteError.
  RowListing(std::filesystem::path vault, std::string bookId, std::string kind, Marks marks = Marks::listed);
  ~RowListing();
  RowListing(const RowListing&) = delete;
  RowListing& operator=(const RowListing&) = delete;

  const std::filesystem::path& vault() const { return vault_; }
  const std::string& bookId() const { return bookId_; }
  const std::string& kind() const { return kind_; }
  std::size_t size() const { return places_.size(); }
  bool empty() const { return places_.empty(); }
  bool hasMarks() const { return withMarks_ == Marks::listed; }
  // The n-th listed row's place, id and nonce (those two only with marks): a row
  // written again gets a fresh nonce, so the id and nonce name one stored content of a row.
  std::int64_t placeAt(std::size_t n) const { return places_[n]; }
  std::string_view idAt(std::size_t n) const { return mark(n, 0); }
  std::string_view nonceAt(std::size_t n) const { return mark(n, 1); }
  // The first listed row at or after the place; size() when there is none.
  std::size_t firstAtOrAfter(std::int64_t place) const {
    return static_cast<std::size_t>(std::lower_bound(places_.begin(), places_.end(), place) - places_.begin());
  }

  // The listed rows cut into runs of at most rowsPerSpan rows, in stored order.
  std::vector<RowSpan> spans(std::size_t rowsPerSpan) const;
  // The live rows of a span in stored order, through a connection no other read
  // uses meanwhile: several spans may be read at once on several threads. A
  // connection is kept for the next span, so that spans read one after the other
  // do not each open one and warm its cache again.
  void read(const RowSpan& span, const EachRow& eachRow) const;
  // Every live row in stored order in one statement, so from one state of the
  // vault whatever is written meanwhile.
  void readAll(const EachRow& eachRow) const;
  // Whether anything was written to the vault since the rows were listed.
  bool changedSinceListing() const;

 private:
  std::string_view mark(std::size_t n, std::size_t which) const {
    const std::size_t at = n * 2 + which;
    const std::uint32_t start = at == 0 ? 0 : markEnds_[at - 1];
    return std::string_view(marks_).substr(start, markEnds_[at] - start);
  }

  std::filesystem::path vault_;
  std::string bookId_;
  std::string kind_;
  Marks withMarks_;
  std::vector<std::int64_t> places_;
  std::string marks_;                    // every listed row's id and nonce, one after the other
  std::vector<std::uint32_t> markEnds_;  // where each of them ends in marks_
  std::unique_ptr<SqliteDb> watch_;
  std::int64_t dataVersion_ = 0;

  void listPlaces();
  void listWithMarks();

  struct SpanReader;
  std::unique_ptr<SpanReader> borrowReader() const;
  void returnReader(std::unique_ptr<SpanReader> reader) const;
  mutable std::mutex idleLock_;
  mutable std::vector<std::unique_ptr<SpanReader>> idleReaders_;
};

// Every live row of the book and kind in stored order, in one statement, so from
// one state of the vault. Blocking. Throws SqliteError.
void readLiveRows(const std::filesystem::path& vault, std::string_view bookId, std::string_view kind,
                  const RowListing::EachRow& eachRow);

// Reads listed rows one by one by their places, through a connection of its own.
// One reader per thread.
class PlaceReader {
 public:
  explicit PlaceReader(const RowListing& listing);
  ~PlaceReader();
  PlaceReader(const PlaceReader&) = delete;
  PlaceReader& operator=(const PlaceReader&) = delete;

  // Hands out the live row of the listing's book and kind at the place; false
  // when there is none there any more.
  bool read(std::int64_t place, const RowListing::EachRow& eachRow);

 private:
  const RowListing& listing_;
  std::unique_ptr<SqliteDb> db_;
  std::unique_ptr<SqliteStatement> statement_;
};

}  // namespace voma
