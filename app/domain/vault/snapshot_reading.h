#pragma once
// Opening a book's transaction rows from its ledger snapshot (ledger_snapshot.h)
// with the rows newer than it read on top. Workers read the snapshot's boxes and
// open each where it lies in a buffer of their own, so that no memory beyond the
// records is brought in; every entry whose place, id and nonce are those of a
// listed row is read into that row's place. The listed rows no entry covered (new,
// written again, or in a box that did not open) are then read from the vault, and
// entries whose rows are gone or were written again are left out. The outcome is
// the one openRowsAside gives for the same listing.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/vault/ledger_snapshot.h"
#include "domain/vault/row_reading.h"
#include "domain/vault/snapshot_shelf.h"

namespace voma {

template <class Row>
struct SnapshotOpening {
  OpenedRows<Row> opened;
  // Rows read from the vault rather than from the snapshot: every row when there
  // was no snapshot.
  std::size_t fromRows = 0;
  bool snapshotUsed = false;
  // A box did not open or read: the snapshot was discarded.
  bool snapshotDamaged = false;
};

// What the workers share while the snapshot's boxes are read.
template <class Row>
struct SnapshotPass {
  SnapshotPass(SharedListing rows, std::shared_ptr<const SnapshotFile> snapshot, std::vector<SnapshotBox> sealed)
      : listing(std::move(rows)), file(std::move(snapshot)), boxes(std::move(sealed)), places(listing->size()),
        covered(listing->size()) {}

  SharedListing listing;
  std::shared_ptr<const SnapshotFile> file;
  std::vector<SnapshotBox> boxes;
  RowPlaces<Row> places;
  std::vector<std::atomic<unsigned char>> covered;  // the row's content was in the snapshot
  std::atomic<bool> damaged = false;
  std::atomic<bool> changed = false;  // a row read from the vault is no longer the one listed
};

// The boxes first to end read, opened and read into their rows' places; the rows
// left out are named in the outcome.
template <class Row, class Reader>
OpenedRows<Row> openSnapshotBoxes(const Bytes& key, SnapshotPass<Row>& pass, std::size_t first, std::size_t end) {
  const RowListing& listing = *pass.listing;
  RowDecoder<Row, Reader> decoder(key, listing.bookId(), listing.kind());
  OpenedRows<Row> out;
  std::uint32_t longest = 0;
  for (std::size_t at = first; at < end; ++at) longest = std::max(longest, pass.boxes[at].length);
  std::vector<unsigned char> buffer(std::size_t{longest} + RowOpener::kPlainPadding);
  std::vector<SnapshotEntry> entries;
  for (std::size_t at = first; at < end; ++at) {
    const std::span<unsigned char> box(buffer.data(), pass.boxes[at].length);
    if (!pass.file->readAt(pass.boxes[at].offset, box) ||
        !openSnapshotBox(key, listing.bookId(), box, at, entries)) {
      pass.damaged = true;
      continue;
    }
    std::size_t row = entries.empty() ? 0 : listing.firstAtOrAfter(entries.front().place);
    for (const SnapshotEntry& entry : entries) {
      while (row < listing.size() && listing.placeAt(row) < entry.place) ++row;
      if (row == listing.size()) break;
      if (listing.placeAt(row) != entry.place || listing.idAt(row) != entry.id || listing.nonceAt(row) != entry.nonce) {
        continue;
      }
      // Places are unique in a snapshot made by this program; one that is not is damaged.
      if (pass.covered[row].exchange(1) != 0) {
        pass.damaged = true;
        continue;
      }
      if (std::optional<Row> read = decoder.read(entry.id, entry.text, out)) {
        pass.places.rows[row] = std::move(*read);
        pass.places.filled[row] = 1;
      }
    }
  }
  wipeBytes(buffer);
  return out;
}

// The listed rows at the indices read from the vault into their places, each as
// long as it is still the row listed (`changed` is set otherwise).
template <class Row, class Reader>
OpenedRows<Row> openUncoveredRows(const Bytes& key, SnapshotPass<Row>& pass, const std::vector<std::size_t>& indices) {
  const RowListing& listing = *pass.listing;
  RowDecoder<Row, Reader> decoder(key, listing.bookId(), listing.kind());
  PlaceReader vault(listing);
  OpenedRows<Row> out;
  for (const std::size_t at : indices) {
    bool same = false;
    vault.read(listing.placeAt(at), [&](const SealedRowView& row) {
      same = row.id == listing.idAt(at) && row.nonce == listing.nonceAt(at);
      if (!same) return;
      if (std::optional<Row> read = decoder.decode(row, out)) {
        pass.places.rows[at] = std::move(*read);
        pass.places.filled[at] = 1;
      }
    });
    if (!same) pass.changed = true;
  }
  return out;
}

template <class Row, class Reader>
QCoro::Task<SnapshotOpening<Row>> openAllFromRows(Bytes key, SharedListing listing, BookStore::Progress onProgress) {
  SnapshotOpening<Row> whole;
  whole.fromRows = listing ? listing->size() : 0;
  whole.opened = co_await openRowsAside<Row, Reader>(std::move(key), std::move(listing), std::move(onProgress));
  co_return whole;
}

// The rows listed, read with the book's snapshot from the shelf when there is one,
// else as openRowsAside reads them. Progress as openRowsAside reports it.
template <class Row, class Reader = TreeRowReader<Row>>
QCoro::Task<SnapshotOpening<Row>> openRowsWithSnapshot(Bytes key, SharedListing listing,
                                                      std::shared_ptr<SnapshotShelf> shelf,
                                                      BookStore::Progress onProgress = {}) {
  using Part = std::shared_ptr<OpenedRows<Row>>;
  using Pass = std::shared_ptr<SnapshotPass<Row>>;
  const auto readRows = [&] { return openAllFromRows<Row, Reader>(key, listing, onProgress); };
  if (!listing || listing->empty() || !shelf) co_return co_await readRows();
  QThreadPool& pool = rowReadingPool();
  const std::string bookId = listing->bookId();
  auto sharedKey = std::make_shared<Bytes>(key);
  const auto wiped = qScopeGuard([&] { wipeBytes(*sharedKey); });

  // The snapshot's boxes found, and the places of every row made, on a worker.
  QFuture<Pass> finding = QtConcurrent::run(&pool, [shelf, listing, bookId]() -> Pass {
    std::shared_ptr<const SnapshotFile> file = shelf->open(bookId);
    if (!file) return nullptr;
    std::optional<std::vector<SnapshotBox>> boxes = snapshotBoxes(
        [&](std::uint64_t offset, std::span<unsigned char> into) { return file->readAt(offset, into); }, file->size());
    if (!boxes) {
      shelf->discard(bookId);
      return nullptr;
    }
    return std::make_shared<SnapshotPass<Row>>(listing, std::move(file), std::move(*boxes));
  });
  const Pass pass = co_await finding;
  if (!pass) co_return co_await readRows();

  const std::size_t total = listing->size();
  std::size_t done = 0;
  const auto report = [&](std::size_t more) {
    done = std::min(total, done + more);
    if (onProgress) onProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  };
  report(0);
  const auto threads = static_cast<std::size_t>(std::max(1, pool.maxThreadCount()));
  auto parts = std::make_shared<std::vector<Part>>();

  // Several runs of boxes per thread even out threads that other work slows down.
  const std::size_t boxCount = pass->boxes.size();
  const std::size_t boxRun = std::max<std::size_t>(1, (boxCount + threads * 2 - 1) / (threads * 2));
  std::vector<QFuture<Part>> readers;
  for (std::size_t first = 0; first < boxCount; first += boxRun) {
    const std::size_t end = std::min(boxCount, first + boxRun);
    readers.push_back(QtConcurrent::run(&pool, [sharedKey, pass, first, end] {
      return std::make_shared<OpenedRows<Row>>(openSnapshotBoxes<Row, Reader>(*sharedKey, *pass, first, end));
    }));
  }
  for (QFuture<Part>& reader : readers) {
    Part part = co_await reader;
    parts->push_back(std::move(part));
    report(total / readers.size());
  }

  // The rows no entry covered, read from the vault in runs across the workers.
  QFuture<std::shared_ptr<std::vector<std::size_t>>> sorting = QtConcurrent::run(&pool, [pass, total] {
    auto uncovered = std::make_shared<std::vector<std::size_t>>();
    for (std::size_t at = 0; at < total; ++at) {
      if (pass->covered[at] == 0) uncovered->push_back(at);
    }
    return uncovered;
  });
  const std::shared_ptr<std::vector<std::size_t>> uncovered = co_await sorting;
  const std::size_t rowRun = std::max<std::size_t>(64, (uncovered->size() + threads - 1) / threads);
  std::vector<QFuture<Part>> vaultReaders;
  for (std::size_t first = 0; first < uncovered->size(); first += rowRun) {
    std::vector<std::size_t> indices(uncovered->begin() + static_cast<std::ptrdiff_t>(first),
                                     uncovered->begin() + static_cast<std::ptrdiff_t>(std::min(uncovered->size(), first + rowRun)));
    vaultReaders.push_back(QtConcurrent::run(&pool, [sharedKey, pass, indices = std::move(indices)] {
      return std::make_shared<OpenedRows<Row>>(openUncoveredRows<Row, Reader>(*sharedKey, *pass, indices));
    }));
  }
  for (QFuture<Part>& reader : vaultReaders) {
    Part part = co_await reader;
    parts->push_back(std::move(part));
  }
  report(total);

  // Gathered on a worker: freeing or moving every record is no work for the UI thread.
  QFuture<Part> joining = QtConcurrent::run(&pool, [parts, pass]() -> Part {
    if (pass->changed || pass->listing->changedSinceListing()) {
      pass->places = RowPlaces<Row>(0);
      return nullptr;
    }
    auto whole = std::make_shared<OpenedRows<Row>>();
    whole->rows = pass->places.take();
    for (const Part& part : *parts) {
      std::move(part->unopened.begin(), part->unopened.end(), std::back_inserter(whole->unopened));
      std::move(part->unreadable.begin(), part->unreadable.end(), std::back_inserter(whole->unreadable));
    }
    return whole;
  });
  const Part whole = co_await joining;
  const bool damaged = pass->damaged;
  if (damaged) shelf->discard(bookId);
  if (!whole) {
    // The vault was written meanwhile: the rows are listed again and read as usual.
    QFuture<SharedListing> relisting = QtConcurrent::run(&pool, [listing] {
      return std::make_shared<const RowListing>(listing->vault(), listing->bookId(), listing->kind());
    });
    listing = co_await relisting;
    SnapshotOpening<Row> fromRows = co_await readRows();
    fromRows.snapshotDamaged = damaged;
    co_return fromRows;
  }
  SnapshotOpening<Row> outcome;
  outcome.opened = std::move(*whole);
  outcome.fromRows = uncovered->size();
  outcome.snapshotUsed = true;
  outcome.snapshotDamaged = damaged;
  co_return outcome;
}

}  // namespace voma
