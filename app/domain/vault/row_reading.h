#pragma once
// Opening a book's sealed rows into records on background workers: the rows are
// cut into chunks, each chunk is opened and read by one worker with a cipher
// context and a reader of its own, and the chunks are joined in stored order. A
// row that does not open (or holds no JSON object) is named as unopened, one that
// opens but does not read as its record as unreadable; the others are kept.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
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
#include "domain/crypto/row_opener.h"
#include "domain/vault/book_store.h"

namespace voma {

template <class Row>
struct OpenedRows {
  std::vector<Row> rows;
  std::vector<std::string> unopened;
  std::vector<std::string> unreadable;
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

// Opens and reads the rows in order on the calling thread.
template <class Row, class Reader>
OpenedRows<Row> openRows(const Bytes& key, std::string_view bookId, std::string_view kind,
                         std::span<const SealedRow> rows) {
  static_assert(RowOpener::kPlainPadding >= 64, "the readers parse up to 64 bytes ahead");
  RowOpener opener(key, bookId, kind);
  Reader reader;
  OpenedRows<Row> out;
  out.rows.reserve(rows.size());
  for (const SealedRow& row : rows) {
    const std::optional<std::string_view> plain = opener.open(row.version, row.nonce, row.mac, row.cipher);
    if (!plain) {
      out.unopened.push_back(row.id);
      continue;
    }
    try {
      std::optional<Row> read = reader.read(*plain);
      if (read) {
        out.rows.push_back(std::move(*read));
      } else {
        out.unopened.push_back(row.id);
      }
    } catch (const std::exception&) {
      out.unreadable.push_back(row.id);
    }
  }
  return out;
}

template <class Row>
void appendOpened(OpenedRows<Row>& whole, OpenedRows<Row>&& part) {
  const auto append = [](auto& to, auto& from) {
    if (to.empty()) {
      to = std::move(from);
    } else {
      std::move(from.begin(), from.end(), std::back_inserter(to));
    }
  };
  append(whole.rows, part.rows);
  append(whole.unopened, part.unopened);
  append(whole.unreadable, part.unreadable);
}

// The rows opened off the calling thread, from 80 rows in chunks across the
// thread pool. Progress is reported on the calling thread: (0, total) first, then
// as chunks finish, (total, total) last.
template <class Row, class Reader = TreeRowReader<Row>>
QCoro::Task<OpenedRows<Row>> openRowsAside(Bytes key, std::string bookId, std::string kind, SealedRows rows,
                                           BookStore::Progress onProgress = {}) {
  constexpr std::size_t kWorkerRows = 80;
  constexpr std::size_t kSmallestChunk = 256;
  const std::size_t total = rows ? rows->size() : 0;
  if (total == 0) co_return OpenedRows<Row>{};
  const auto report = [&](std::size_t done) {
    if (onProgress) onProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
  };
  report(0);
  if (total < kWorkerRows) {
    OpenedRows<Row> opened = openRows<Row, Reader>(key, bookId, kind, *rows);
    wipeBytes(key);
    report(total);
    co_return opened;
  }

  // Several chunks per thread even out threads that other work slows down.
  const auto threads = static_cast<std::size_t>(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
  const std::size_t chunk = std::max(kSmallestChunk, (total + threads * 4 - 1) / (threads * 4));
  auto sharedKey = std::make_shared<Bytes>(std::move(key));
  std::vector<QFuture<std::shared_ptr<OpenedRows<Row>>>> workers;
  for (std::size_t start = 0; start < total; start += chunk) {
    const std::size_t size = std::min(chunk, total - start);
    workers.push_back(QtConcurrent::run([sharedKey, bookId, kind, rows, start, size] {
      return std::make_shared<OpenedRows<Row>>(
          openRows<Row, Reader>(*sharedKey, bookId, kind, std::span(*rows).subspan(start, size)));
    }));
  }
  // The chunks travel in shared pointers (a future hands out copies) and are
  // joined on a worker, which also frees the sealed rows: moving and freeing
  // every record is no work for the UI thread.
  auto parts = std::make_shared<std::vector<std::shared_ptr<OpenedRows<Row>>>>();
  std::size_t done = 0;
  for (QFuture<std::shared_ptr<OpenedRows<Row>>>& worker : workers) {
    parts->push_back(co_await worker);
    done = std::min(total, done + chunk);
    report(done);
  }
  wipeBytes(*sharedKey);
  QFuture<std::shared_ptr<OpenedRows<Row>>> joining = QtConcurrent::run([parts, rows = std::move(rows)]() mutable {
    rows.reset();
    auto whole = std::make_shared<OpenedRows<Row>>();
    for (auto& part : *parts) appendOpened(*whole, std::move(*part));
    parts->clear();
    return whole;
  });
  const std::shared_ptr<OpenedRows<Row>> whole = co_await joining;
  co_return std::move(*whole);
}

}  // namespace voma
