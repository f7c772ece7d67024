#pragma once
// Opening a book's transaction rows from its ledger snapshot (ledger_snapshot.h)
// with the rows newer than it read on top. The snapshot is read while the rows are
// still being listed: workers open its boxes where each lies, in a buffer of their
// own, and read every entry into a slot of one list made before, box n's entries
// from slot n * kSnapshotBoxEntries on, so that the list of a book whose rows did
// not change since is kept as it is. Once the rows are listed, an entry counts only
// where the row listed at its place still has its id and nonce. The listed rows no
// entry covered (new, written again, or in a box that did not open) are then read
// from the vault, and entries whose rows are gone or were written again are left
// out. The outcome is the one openRowsAside gives for the same listing.
// A tally, when asked for, is taken of each box's entries by the worker that reads
// them, and taken again of a box's entries kept when some of them were left out.
// The list of records read has room for `room` more, made with the slots.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/vault/ledger_snapshot.h"
#include "domain/vault/row_reading.h"
#include "domain/vault/snapshot_shelf.h"

namespace voma {

template <class Row, class Tally = NoTally<Row>>
struct SnapshotOpening {
  OpenedRows<Row, Tally> opened;
  // Whether opened.tally was taken: not when rows read from the vault lie between
  // rows read from the snapshot.
  bool tallied = false;
  // Rows read from the vault rather than from the snapshot: every row when there
  // was no snapshot.
  std::size_t fromRows = 0;
  bool snapshotUsed = false;
  // A box did not open or read: the snapshot was discarded.
  bool snapshotDamaged = false;
};

// What a snapshot entry or a row read from the vault came to.
enum class RowOutcome : unsigned char { none, read, unopened, unreadable };

// Keeps a decoder's outcome for a row at its place in a list: the record, or
// whether the row did not open (the decoder named it in `names` then) or not read.
template <class Row>
RowOutcome settleRow(std::optional<Row>&& read, std::size_t unopenedBefore, const OpenedRows<Row>& names,
                     RowPlaces<Row>& places, std::size_t at) {
  if (!read) return names.unopened.size() > unopenedBefore ? RowOutcome::unopened : RowOutcome::unreadable;
  places.rows[at] = std::move(*read);
  places.filled[at] = 1;
  return RowOutcome::read;
}

// The ids and nonces of one box's entries, one after the other.
struct SnapshotMarks {
  std::string text;
  std::vector<std::uint32_t> ends;  // where each entry's id, then its nonce, ends

  void add(std::string_view id, std::string_view nonce) {
    text.append(id);
    ends.push_back(static_cast<std::uint32_t>(text.size()));
    text.append(nonce);
    ends.push_back(static_cast<std::uint32_t>(text.size()));
  }
  std::string_view at(std::size_t n) const {
    const std::uint32_t start = n == 0 ? 0 : ends[n - 1];
    return std::string_view(text).substr(start, ends[n] - start);
  }
};

// A book's snapshot read into slots, before its rows are listed.
template <class Row, class Tally = NoTally<Row>>
struct SnapshotSlots {
  SnapshotSlots(std::string book, std::shared_ptr<const SnapshotFile> snapshot, std::vector<SnapshotBox> sealed,
                const Tally& blank, std::size_t roomAfter)
      : bookId(std::move(book)), file(std::move(snapshot)), boxes(std::move(sealed)),
        entries(boxes.size() * kSnapshotBoxEntries, roomAfter), places(entries.rows.size()),
        outcomes(entries.rows.size()), marks(boxes.size()), tallies(boxes.size(), blank), trimmed(boxes.size(), 0),
        room(roomAfter) {}

  std::string_view idAt(std::size_t slot) const {
    return marks[slot / kSnapshotBoxEntries].at(slot % kSnapshotBoxEntries * 2);
  }
  std::string_view nonceAt(std::size_t slot) const {
    return marks[slot / kSnapshotBoxEntries].at(slot % kSnapshotBoxEntries * 2 + 1);
  }

  std::string bookId;
  std::shared_ptr<const SnapshotFile> file;
  std::vector<SnapshotBox> boxes;
  RowPlaces<Row> entries;
  std::vector<std::int64_t> places;  // the place of each slot's entry
  std::vector<RowOutcome> outcomes;  // none: no entry in that slot
  std::vector<SnapshotMarks> marks;  // one per box
  std::vector<Tally> tallies;        // one per box, of the entries read into it
  std::vector<unsigned char> trimmed;  // per box: entries read into it were left out since
  std::size_t room;                    // records the gathered list has room for beyond its own
  std::atomic<bool> damaged = false;

  void leaveOut(std::size_t slot) {
    if (!entries.filled[slot]) return;
    entries.filled[slot] = 0;
    trimmed[slot / kSnapshotBoxEntries] = 1;
  }
};

template <class Row, class Tally = NoTally<Row>>
using SharedSnapshotSlots = std::shared_ptr<SnapshotSlots<Row, Tally>>;

// The boxes first to end opened where they lie and their entries read into their slots.
template <class Row, class Reader, class Tally>
void readSnapshotBoxes(const Bytes& key, std::string_view kind, SnapshotSlots<Row, Tally>& read, std::size_t first,
                       std::size_t end) {
  RowDecoder<Row, Reader> decoder(key, read.bookId, kind);
  OpenedRows<Row> names;
  std::uint32_t longest = 0;
  for (std::size_t at = first; at < end; ++at) longest = std::max(longest, read.boxes[at].length);
  std::vector<unsigned char> buffer(std::size_t{longest} + RowOpener::kPlainPadding);
  std::vector<SnapshotEntry> entries;
  for (std::size_t at = first; at < end; ++at) {
    const std::span<unsigned char> box(buffer.data(), read.boxes[at].length);
    if (!read.file->readAt(read.boxes[at].offset, box) || !openSnapshotBox(key, read.bookId, box, at, entries)) {
      read.damaged = true;
      continue;
    }
    SnapshotMarks& marks = read.marks[at];
    marks.ends.reserve(entries.size() * 2);
    std::size_t slot = at * kSnapshotBoxEntries;
    for (const SnapshotEntry& entry : entries) {
      read.places[slot] = entry.place;
      marks.add(entry.id, entry.nonce);
      const std::size_t unopened = names.unopened.size();
      read.outcomes[slot] = settleRow(decoder.read(entry.id, entry.text, names), unopened, names, read.entries, slot);
      if (read.outcomes[slot] == RowOutcome::read) read.tallies[at].take(read.entries.rows[slot]);
      ++slot;
    }
  }
  wipeBytes(buffer);
}

// Reads the book's snapshot from the shelf into slots on the workers; nothing when
// there is none, or it is no whole snapshot (then it is discarded). Progress is
// reported on the calling thread in entries against the snapshot's room for them.
template <class Row, class Reader, class Tally = NoTally<Row>>
QCoro::Task<SharedSnapshotSlots<Row, Tally>> readSnapshotSlots(Bytes key, std::string bookId, std::string kind,
                                                              std::shared_ptr<SnapshotShelf> shelf,
                                                              BookStore::Progress onProgress = {}, Tally blank = {},
                                                              std::size_t room = 0) {
  using Slots = SharedSnapshotSlots<Row, Tally>;
  if (!shelf) co_return Slots{};
  QThreadPool& pool = rowReadingPool();
  auto sharedKey = std::make_shared<Bytes>(std::move(key));
  const auto wiped = qScopeGuard([&] { wipeBytes(*sharedKey); });
  QFuture<Slots> finding = QtConcurrent::run(&pool, [shelf, bookId, blank, room]() -> Slots {
    std::shared_ptr<const SnapshotFile> file = shelf->open(bookId);
    if (!file) return nullptr;
    std::optional<std::vector<SnapshotBox>> boxes = snapshotBoxes(
        [&](std::uint64_t offset, std::span<unsigned char> into) { return file->readAt(offset, into); },
        file->size());
    if (!boxes) {
      shelf->discard(bookId);
      return nullptr;
    }
    return std::make_shared<SnapshotSlots<Row, Tally>>(bookId, std::move(file), std::move(*boxes), blank, room);
  });
  Slots read = co_await finding;
  if (!read) co_return Slots{};

  // Several runs of boxes per thread even out threads that other work slows down.
  const auto threads = static_cast<std::size_t>(std::max(1, pool.maxThreadCount()));
  const std::size_t boxCount = read->boxes.size();
  const std::size_t boxRun = std::max<std::size_t>(1, (boxCount + threads * 2 - 1) / (threads * 2));
  std::vector<QFuture<void>> readers;
  for (std::size_t first = 0; first < boxCount; first += boxRun) {
    const std::size_t end = std::min(boxCount, first + boxRun);
    readers.push_back(QtConcurrent::run(&pool, [sharedKey, read, kind, first, end] {
      readSnapshotBoxes<Row, Reader, Tally>(*sharedKey, kind, *read, first, end);
    }));
  }
  const auto slotCount = static_cast<std::int64_t>(read->outcomes.size());
  std::int64_t done = 0;
  if (onProgress) onProgress(0, slotCount);
  for (std::size_t run = 0; run < readers.size(); ++run) {
    co_await readers[run];
    done = std::min(slotCount, done + static_cast<std::int64_t>(boxRun * kSnapshotBoxEntries));
    if (onProgress) onProgress(done, slotCount);
  }
  co_return read;
}

// The listed rows set against the snapshot's entries: which slot covers each row,
// and the rows no entry covers, to be read from the vault into a list of their own.
template <class Row, class Tally = NoTally<Row>>
struct VaultTop {
  static constexpr std::size_t kFromVault = std::numeric_limits<std::size_t>::max();

  std::vector<std::size_t> slotOf;  // per listed row: its slot, or kFromVault
  std::vector<std::size_t> listed;  // the listed rows no entry covers, rising
  RowPlaces<Row> read{0};
  std::vector<RowOutcome> outcomes;
  std::vector<Tally> tallies;         // one per run of rows read from the vault, in order
  std::atomic<bool> changed = false;  // a row read from the vault is no longer the one listed

  // Whether the rows read from the vault all come after the covered ones, as new
  // and rewritten rows do.
  bool atEnd() const { return listed.empty() || listed.front() == slotOf.size() - listed.size(); }
};

// Whether the entries' places rise from slot to slot: in a snapshot made by this
// program they do, and one where they do not is damaged.
template <class Row, class Tally>
bool placesRise(const SnapshotSlots<Row, Tally>& read) {
  std::optional<std::int64_t> last;
  for (std::size_t slot = 0; slot < read.outcomes.size(); ++slot) {
    if (read.outcomes[slot] == RowOutcome::none) continue;
    if (last && read.places[slot] <= *last) return false;
    last = read.places[slot];
  }
  return true;
}

// Walks the listed rows and the entries side by side, both by rising place. Entries
// whose rows are gone or were written again leave their slots unfilled.
template <class Row, class Tally>
std::shared_ptr<VaultTop<Row, Tally>> matchSnapshot(const RowListing& listing, SnapshotSlots<Row, Tally>& read) {
  using Top = VaultTop<Row, Tally>;
  auto top = std::make_shared<Top>();
  top->slotOf.assign(listing.size(), Top::kFromVault);
  if (!placesRise(read)) {
    read.damaged = true;
    std::fill(read.outcomes.begin(), read.outcomes.end(), RowOutcome::none);
    for (std::size_t slot = 0; slot < read.outcomes.size(); ++slot) read.leaveOut(slot);
  }
  const std::size_t slotCount = read.outcomes.size();
  std::size_t slot = 0;
  const auto drop = [&] { read.leaveOut(slot++); };
  for (std::size_t row = 0; row < listing.size();) {
    while (slot < slotCount && read.outcomes[slot] == RowOutcome::none) ++slot;
    if (slot == slotCount || read.places[slot] > listing.placeAt(row)) {
      top->listed.push_back(row++);
      continue;
    }
    if (read.places[slot] < listing.placeAt(row)) {
      drop();
      continue;
    }
    if (read.idAt(slot) == listing.idAt(row) && read.nonceAt(slot) == listing.nonceAt(row)) {
      top->slotOf[row] = slot++;
    } else {
      drop();
      top->listed.push_back(row);
    }
    ++row;
  }
  for (; slot < slotCount; ++slot) read.leaveOut(slot);
  top->read = RowPlaces<Row>(top->listed.size());
  top->outcomes.assign(top->listed.size(), RowOutcome::none);
  return top;
}

// The uncovered rows first to end read from the vault into their places, each as
// long as it is still the row listed (`changed` is set otherwise).
template <class Row, class Reader, class Tally>
void readUncoveredRows(const Bytes& key, const RowListing& listing, VaultTop<Row, Tally>& top, Tally& tally,
                       std::size_t first, std::size_t end) {
  RowDecoder<Row, Reader> decoder(key, listing.bookId(), listing.kind());
  PlaceReader vault(listing);
  OpenedRows<Row> names;
  for (std::size_t at = first; at < end; ++at) {
    const std::size_t row = top.listed[at];
    bool same = false;
    vault.read(listing.placeAt(row), [&](const SealedRowView& stored) {
      same = stored.id == listing.idAt(row) && stored.nonce == listing.nonceAt(row);
      if (!same) return;
      const std::size_t unopened = names.unopened.size();
      top.outcomes[at] = settleRow(decoder.decode(stored, names), unopened, names, top.read, at);
      if (top.outcomes[at] == RowOutcome::read) tally.take(top.read.rows[at]);
    });
    if (!same) top.changed = true;
  }
}

// The tally of the records kept, when the rows read from the vault come after the
// others: the boxes' tallies in order, each box whose entries were left out taken
// again of those it keeps, then the runs read from the vault.
template <class Row, class Tally>
Tally tallySnapshotRows(SnapshotSlots<Row, Tally>& read, VaultTop<Row, Tally>& top, const Tally& blank) {
  Tally whole = blank;
  for (std::size_t box = 0; box < read.boxes.size(); ++box) {
    if (read.trimmed[box]) {
      read.tallies[box] = blank;
      const std::size_t end = std::min(read.outcomes.size(), (box + 1) * kSnapshotBoxEntries);
      for (std::size_t slot = box * kSnapshotBoxEntries; slot < end; ++slot) {
        if (read.entries.filled[slot]) read.tallies[box].take(read.entries.rows[slot]);
      }
    }
    whole.join(std::move(read.tallies[box]));
  }
  for (Tally& run : top.tallies) whole.join(std::move(run));
  return whole;
}

// The records in listed order and the rows left out named in it. When the rows read
// from the vault all come after the covered ones, the slots are kept where they are
// and those rows added at the end.
template <class Row, class Tally>
OpenedRows<Row> gatherSnapshotRows(const RowListing& listing, SnapshotSlots<Row, Tally>& read,
                                   VaultTop<Row, Tally>& top) {
  using Top = VaultTop<Row, Tally>;
  OpenedRows<Row> out;
  const std::size_t total = listing.size();
  std::size_t fresh = 0;
  const auto outcomeOf = [&](std::size_t row) {
    const std::size_t slot = top.slotOf[row];
    return slot == Top::kFromVault ? top.outcomes[fresh++] : read.outcomes[slot];
  };
  for (std::size_t row = 0; row < total; ++row) {
    const RowOutcome outcome = outcomeOf(row);
    if (outcome == RowOutcome::unopened) out.unopened.emplace_back(listing.idAt(row));
    if (outcome == RowOutcome::unreadable) out.unreadable.emplace_back(listing.idAt(row));
  }
  if (top.atEnd()) {
    out.rows = read.entries.take();
    std::vector<Row> later = top.read.take();
    out.rows.reserve(out.rows.size() + later.size() + read.room);
    std::move(later.begin(), later.end(), std::back_inserter(out.rows));
    return out;
  }
  out.rows.reserve(total + read.room);
  fresh = 0;
  for (std::size_t row = 0; row < total; ++row) {
    const std::size_t slot = top.slotOf[row];
    if (slot != Top::kFromVault) {
      if (read.entries.filled[slot]) out.rows.push_back(std::move(read.entries.rows[slot]));
    } else {
      if (top.read.filled[fresh]) out.rows.push_back(std::move(top.read.rows[fresh]));
      ++fresh;
    }
  }
  read.entries = RowPlaces<Row>(0);
  return out;
}

template <class Row, class Reader, class Tally = NoTally<Row>>
QCoro::Task<SnapshotOpening<Row, Tally>> openAllFromRows(Bytes key, SharedListing listing,
                                                         BookStore::Progress onProgress, Tally blank = {},
                                                         std::size_t room = 0) {
  SnapshotOpening<Row, Tally> whole;
  whole.fromRows = listing ? listing->size() : 0;
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  QCoro::Task<OpenedRows<Row, Tally>> reading = openRowsAside<Row, Reader, Tally>(
      std::move(key), std::move(listing), std::move(onProgress), std::move(blank), room);
  whole.opened = co_await std::move(reading);
  whole.tallied = true;
  co_return whole;
}

// The rows listed, read on top of the snapshot slots `reading` gives (started
// before the rows were listed; nothing: no snapshot), else as openRowsAside reads
// them. Progress as openRowsAside reports it. The tally is taken only where every
// row is read from the vault (`tallied` tells). `room` as openRowsAside takes it,
// for rows read without the slots (the slots bring the room they were made with).
template <class Row, class Reader = TreeRowReader<Row>, class Tally = NoTally<Row>>
QCoro::Task<SnapshotOpening<Row, Tally>> openRowsOnSnapshot(Bytes key, SharedListing listing,
                                                           QCoro::Task<SharedSnapshotSlots<Row, Tally>> reading,
                                                           std::shared_ptr<SnapshotShelf> shelf,
                                                           BookStore::Progress onProgress = {}, Tally blank = {},
                                                           std::size_t room = 0) {
  using Top = std::shared_ptr<VaultTop<Row, Tally>>;
  struct Gathered {
    OpenedRows<Row> opened;
    std::optional<Tally> tally;
  };
  using Whole = std::shared_ptr<Gathered>;
  const SharedSnapshotSlots<Row, Tally> read = co_await std::move(reading);
  const auto readRows = [&] { return openAllFromRows<Row, Reader, Tally>(key, listing, onProgress, blank, room); };
  // A snapshot written after the rows were listed without their marks waits for the next opening.
  if (!read || !listing || listing->empty() || !listing->hasMarks()) {
    const bool damaged = read && read->damaged;
    if (damaged && shelf) shelf->discard(read->bookId);
    SnapshotOpening<Row, Tally> fromRows = co_await readRows();
    fromRows.snapshotDamaged = damaged;
    co_return fromRows;
  }
  QThreadPool& pool = rowReadingPool();
  auto sharedKey = std::make_shared<Bytes>(key);
  const auto wiped = qScopeGuard([&] { wipeBytes(*sharedKey); });

  QFuture<Top> matching = QtConcurrent::run(&pool, [read, listing] { return matchSnapshot(*listing, *read); });
  const Top top = co_await matching;

  // The rows no entry covered, read from the vault in runs across the workers.
  const auto threads = static_cast<std::size_t>(std::max(1, pool.maxThreadCount()));
  const std::size_t uncovered = top->listed.size();
  const std::size_t rowRun = std::max<std::size_t>(64, (uncovered + threads - 1) / threads);
  std::vector<QFuture<void>> vaultReaders;
  top->tallies.assign((uncovered + rowRun - 1) / rowRun, blank);
  for (std::size_t first = 0; first < uncovered; first += rowRun) {
    const std::size_t end = std::min(uncovered, first + rowRun);
    Tally* const tally = &top->tallies[first / rowRun];
    vaultReaders.push_back(QtConcurrent::run(&pool, [sharedKey, listing, top, tally, first, end] {
      readUncoveredRows<Row, Reader, Tally>(*sharedKey, *listing, *top, *tally, first, end);
    }));
  }
  for (QFuture<void>& reader : vaultReaders) co_await reader;
  const auto total = static_cast<std::int64_t>(listing->size());
  if (onProgress) onProgress(total, total);

  // Gathered on a worker: freeing or moving every record is no work for the UI thread.
  QFuture<Whole> gathering = QtConcurrent::run(&pool, [read, listing, top, blank]() -> Whole {
    if (top->changed || listing->changedSinceListing()) {
      read->entries = RowPlaces<Row>(0);
      top->read = RowPlaces<Row>(0);
      return nullptr;
    }
    auto whole = std::make_shared<Gathered>();
    if (top->atEnd()) whole->tally = tallySnapshotRows(*read, *top, blank);
    whole->opened = gatherSnapshotRows(*listing, *read, *top);
    return whole;
  });
  const Whole whole = co_await gathering;
  const bool damaged = read->damaged;
  if (damaged) shelf->discard(read->bookId);
  if (!whole) {
    // The vault was written meanwhile: the rows are listed again and read as usual.
    QFuture<SharedListing> relisting = QtConcurrent::run(&pool, [listing] {
      return std::make_shared<const RowListing>(listing->vault(), listing->bookId(), listing->kind(),
                                                RowListing::Marks::skipped);
    });
    listing = co_await relisting;
    SnapshotOpening<Row, Tally> fromRows = co_await readRows();
    fromRows.snapshotDamaged = damaged;
    co_return fromRows;
  }
  SnapshotOpening<Row, Tally> outcome;
  outcome.opened.rows = std::move(whole->opened.rows);
  outcome.opened.unopened = std::move(whole->opened.unopened);
  outcome.opened.unreadable = std::move(whole->opened.unreadable);
  if (whole->tally) {
    outcome.opened.tally = std::move(*whole->tally);
    outcome.tallied = true;
  }
  outcome.fromRows = uncovered;
  outcome.snapshotUsed = true;
  outcome.snapshotDamaged = damaged;
  co_return outcome;
}

// The rows listed, read with the book's snapshot from the shelf when there is one,
// else as openRowsAside reads them. Progress as openRowsAside reports it.
template <class Row, class Reader = TreeRowReader<Row>, class Tally = NoTally<Row>>
QCoro::Task<SnapshotOpening<Row, Tally>> openRowsWithSnapshot(Bytes key, SharedListing listing,
                                                             std::shared_ptr<SnapshotShelf> shelf,
                                                             BookStore::Progress onProgress = {}, Tally blank = {},
                                                             std::size_t room = 0) {
  if (!listing || listing->empty() || !shelf) {
    co_return co_await openAllFromRows<Row, Reader, Tally>(key, listing, onProgress, std::move(blank), room);
  }
  QCoro::Task<SharedSnapshotSlots<Row, Tally>> reading =
      readSnapshotSlots<Row, Reader, Tally>(key, listing->bookId(), listing->kind(), shelf, onProgress, blank, room);
  co_return co_await openRowsOnSnapshot<Row, Reader, Tally>(std::move(key), std::move(listing), std::move(reading),
                                                            std::move(shelf), std::move(onProgress), std::move(blank),
                                                            room);
}

}  // namespace voma
