#pragma once
// Opening a book's sealed rows into records on background workers: the listed
// rows are cut into chunks, each chunk is read from the vault, opened and read by
// one worker with a cipher context and a reader of its own, over a connection
// that the listing lends it, into its places in one list of every row, which
// keeps stored order. A row that does not open (or holds no JSON object) is
// named as unopened, one that opens but does not read as its record as
// unreadable; the others are kept. A tally, when asked for, is taken of each
// record by the worker that reads it, while the record is in that worker's cache.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json.h"
#include "domain/common/memory_advice.h"
#include "domain/common/worker_pool.h"
#include "domain/crypto/row_opener.h"
#include "domain/vault/book_store.h"
#include "domain/vault/row_listing.h"

namespace voma {

// What the workers work out from the records they read: each chunk takes its
// records into a copy of a blank tally, and the chunks' tallies are joined in
// stored order. By default nothing.
template <class Row>
struct NoTally {
  void take(Row&) {}
  void join(NoTally&&) {}
};

template <class Row, class Tally = NoTally<Row>>
struct OpenedRows {
  std::vector<Row> rows;
  std::vector<std::string> unopened;
  std::vector<std::string> unreadable;
  Tally tally;  // taken of the records in `rows`, in their order
};

// Reads a record from its parsed JSON tree, for records without a reader of their own.
template <class Row>
struct TreeRowReader {
  std::optional<Row> read(std::string_view text) {
    const Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return Row::fromJson(value);
  }
};

// Opens and reads rows one after the other; the rows that do not open or read are
// named in the outcome given.
template <class Row, class Reader>
class RowDecoder {
 public:
  static_assert(RowOpener::kPlainPadding >= 64, "the readers parse up to 64 bytes ahead");

  RowDecoder(const Bytes& key, std::string_view bookId, std::string_view kind) : opener_(key, bookId, kind) {}

  template <class Out>
  std::optional<Row> decode(const SealedRowView& row, Out& out) {
    const std::optional<std::string_view> plain = opener_.open(row.version, row.nonce, row.mac, row.cipher);
    if (!plain) {
      out.unopened.emplace_back(row.id);
      return std::nullopt;
    }
    return read(row.id, *plain, out);
  }

  // The record of a row's plain text, followed by RowOpener::kPlainPadding readable bytes.
  template <class Out>
  std::optional<Row> read(std::string_view id, std::string_view plain, Out& out) {
    try {
      std::optional<Row> read = reader_.read(plain);
      if (!read) out.unopened.emplace_back(id);
      return read;
    } catch (const std::exception&) {
      out.unreadable.emplace_back(id);
      return std::nullopt;
    }
  }

 private:
  RowOpener opener_;
  Reader reader_;
};

// Every listed row read in one statement on the calling thread, into a list with
// room for `room` records more.
template <class Row, class Reader, class Tally = NoTally<Row>>
OpenedRows<Row, Tally> openAllListed(const Bytes& key, const RowListing& listing, const Tally& blank = {},
                                     std::size_t room = 0) {
  RowDecoder<Row, Reader> decoder(key, listing.bookId(), listing.kind());
  OpenedRows<Row, Tally> out;
  out.tally = blank;
  out.rows.reserve(listing.size() + room);
  listing.readAll([&](const SealedRowView& row) {
    if (std::optional<Row> read = decoder.decode(row, out)) {
      out.tally.take(*read);
      out.rows.push_back(std::move(*read));
    }
  });
  return out;
}

// A place for the record of every listed row, made while the first chunks are
// read: each chunk moves its records into its own places, so that they are not moved
// again into one list afterwards (on a large book most of the memory the records
// take is touched for the first time here, which costs more than the moving).
// `room`: records the list's owner adds later, reserved now so that the list is
// not moved whole to make room for them; that memory stays untouched until used.
template <class Row>
struct RowPlaces {
  std::vector<Row> rows;
  std::vector<unsigned char> filled;

  explicit RowPlaces(std::size_t count, std::size_t room = 0) {
    rows.reserve(count + room);
    adviseLargePages(rows.data(), count * sizeof(Row));
    rows.resize(count);
    filled.assign(count, 0);
  }

  // The records in stored order without the places of rows left out.
  std::vector<Row> take() {
    std::size_t kept = 0;
    for (std::size_t at = 0; at < rows.size(); ++at) {
      if (!filled[at]) continue;
      if (kept != at) rows[kept] = std::move(rows[at]);
      ++kept;
    }
    rows.resize(kept);
    return std::move(rows);
  }
};

// What one span's reader left: the rows left out and the tally, and the records
// it read before the places were made, each with its place, for a worker to move
// in once they are.
template <class Row, class Tally>
struct SpanRead {
  OpenedRows<Row, Tally> opened;
  std::vector<Row> aside;
  std::vector<std::size_t> placeOf;

  void moveAsideInto(RowPlaces<Row>& places) {
    for (std::size_t n = 0; n < aside.size(); ++n) {
      places.rows[placeOf[n]] = std::move(aside[n]);
      places.filled[placeOf[n]] = 1;
    }
    aside = {};
    placeOf = {};
  }
};

// The rows of one span read on the calling thread into their places, from the
// place of the span's first row on. The places are made while the first spans are
// read: a span that starts before they are made keeps its records aside, moves
// them in if the places are made by its end, and otherwise hands them over, so
// that no reader waits while the places are made. The rows left out are named in
// the outcome, the records kept taken into its tally.
template <class Row, class Reader, class Tally = NoTally<Row>>
SpanRead<Row, Tally> openListedSpan(const Bytes& key, const RowListing& listing, const RowSpan& span,
                                    const QFuture<std::shared_ptr<RowPlaces<Row>>>& placesMade,
                                    std::size_t firstPlace, const Tally& blank = {}) {
  RowDecoder<Row, Reader> decoder(key, listing.bookId(), listing.kind());
  SpanRead<Row, Tally> out;
  out.opened.tally = blank;
  RowPlaces<Row>* const ready = placesMade.isFinished() ? placesMade.result().get() : nullptr;
  if (!ready) {
    out.aside.reserve(span.rows);
    out.placeOf.reserve(span.rows);
  }
  std::size_t offset = 0;
  listing.read(span, [&](const SealedRowView& row) {
    // More rows than listed: the vault was written meanwhile, and the rows are read again.
    if (offset == span.rows) return;
    if (std::optional<Row> record = decoder.decode(row, out.opened)) {
      out.opened.tally.take(*record);
      if (ready) {
        ready->rows[firstPlace + offset] = std::move(*record);
        ready->filled[firstPlace + offset] = 1;
      } else {
        out.aside.push_back(std::move(*record));
        out.placeOf.push_back(firstPlace + offset);
      }
    }
    ++offset;
  });
  if (!ready && placesMade.isFinished()) out.moveAsideInto(*placesMade.result());
  return out;
}

using SharedListing = std::shared_ptr<const RowListing>;

// The workers that read rows leave one core to the UI thread, whose frames would
// otherwise wait for a turn while a large book opens.
inline QThreadPool& rowReadingPool() {
  static WorkerPool pool;
  static const bool sized = [] {
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    return true;
  }();
  (void)sized;
  return pool;
}

// The rows listed read, opened and read off the calling thread, from 80 rows in
// chunks across the thread pool. Progress is reported on the calling thread:
// (0, total) first, then as chunks finish, (total, total) last. When the vault is
// written while the chunks are read, the rows are listed and read again, and
// after a second such change read in one statement on one worker. The list of
// records read has room for `room` more.
template <class Row, class Reader = TreeRowReader<Row>, class Tally = NoTally<Row>>
QCoro::Task<OpenedRows<Row, Tally>> openRowsAside(Bytes key, SharedListing listing,
                                                  BookStore::Progress onProgress = {}, Tally blank = {},
                                                  std::size_t room = 0) {
  constexpr std::size_t kWorkerRows = 80;
  constexpr std::size_t kSmallestChunk = 256;
  constexpr int kChunkedTries = 2;
  using Opened = OpenedRows<Row, Tally>;
  using Part = std::shared_ptr<SpanRead<Row, Tally>>;
  if (!listing || listing->empty()) {
    Opened none;
    none.tally = std::move(blank);
    co_return none;
  }
  auto sharedKey = std::make_shared<Bytes>(std::move(key));
  const auto wiped = qScopeGuard([&] { wipeBytes(*sharedKey); });
  // Several chunks per thread even out threads that other work slows down.
  QThreadPool& pool = rowReadingPool();
  const auto threads = static_cast<std::size_t>(std::max(1, pool.maxThreadCount()));
  for (int tried = 0;; ++tried) {
    const std::size_t total = listing->size();
    const auto report = [&](std::size_t done) {
      if (onProgress) onProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    };
    report(0);
    if (total < kWorkerRows || tried == kChunkedTries) {
      QFuture<std::shared_ptr<Opened>> whole = QtConcurrent::run(&pool, [sharedKey, listing, blank, room] {
        return std::make_shared<Opened>(openAllListed<Row, Reader, Tally>(*sharedKey, *listing, blank, room));
      });
      const std::shared_ptr<Opened> opened = co_await whole;
      report(total);
      co_return std::move(*opened);
    }

    // Queued first, so no chunk waits for places that are not being made.
    const QFuture<std::shared_ptr<RowPlaces<Row>>> making =
        QtConcurrent::run(&pool, [total, room] { return std::make_shared<RowPlaces<Row>>(total, room); });
    const std::size_t chunk = std::max(kSmallestChunk, (total + threads * 4 - 1) / (threads * 4));
    std::vector<QFuture<Part>> workers;
    std::size_t firstPlace = 0;
    for (const RowSpan& span : listing->spans(chunk)) {
      workers.push_back(QtConcurrent::run(&pool, [sharedKey, listing, span, making, firstPlace, blank] {
        return std::make_shared<SpanRead<Row, Tally>>(
            openListedSpan<Row, Reader, Tally>(*sharedKey, *listing, span, making, firstPlace, blank));
      }));
      firstPlace += span.rows;
    }
    const std::shared_ptr<RowPlaces<Row>> places = co_await making;
    // The chunks' outcomes travel in shared pointers (a future hands out copies).
    auto parts = std::make_shared<std::vector<Part>>();
    std::vector<QFuture<void>> movingIn;
    std::size_t done = 0;
    for (QFuture<Part>& worker : workers) {
      const Part part = co_await worker;
      parts->push_back(part);
      if (!part->aside.empty()) {
        movingIn.push_back(QtConcurrent::run(&pool, [part, places] { part->moveAsideInto(*places); }));
      }
      done = std::min(total, done + chunk);
      report(done);
    }
    for (QFuture<void>& moving : movingIn) co_await moving;
    // Gathered on a worker: freeing or moving every record is no work for the UI thread.
    QFuture<std::shared_ptr<Opened>> joining = QtConcurrent::run(&pool, [parts, places, listing]() {
      std::shared_ptr<Opened> whole;
      if (listing->changedSinceListing()) {
        *places = RowPlaces<Row>(0);
        return whole;
      }
      whole = std::make_shared<Opened>();
      whole->rows = places->take();
      whole->tally = std::move(parts->front()->opened.tally);
      for (const Part& each : *parts) {
        Opened& part = each->opened;
        std::move(part.unopened.begin(), part.unopened.end(), std::back_inserter(whole->unopened));
        std::move(part.unreadable.begin(), part.unreadable.end(), std::back_inserter(whole->unreadable));
        if (each != parts->front()) whole->tally.join(std::move(part.tally));
      }
      return whole;
    });
    const std::shared_ptr<Opened> whole = co_await joining;
    if (whole) co_return std::move(*whole);
    QFuture<SharedListing> relisting = QtConcurrent::run(&pool, [listing] {
      return std::make_shared<const RowListing>(listing->vault(), listing->bookId(), listing->kind(),
                                                RowListing::Marks::skipped);
    });
    listing = co_await relisting;
  }
}

}  // namespace voma
