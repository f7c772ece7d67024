#include "domain/sync/opened_records.h"

#include <simdjson.h>

#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_plain.h"

namespace voma {
namespace {

std::optional<OpenedRecord> readOpened(const std::optional<Bytes>& plain) {
  if (!plain) return std::nullopt;
  OpenedRecord opened;
  opened.text.assign(plain->begin(), plain->end());
  if (!simdjson::validate_utf8(opened.text.data(), opened.text.size())) return std::nullopt;
  opened.record = Json::parse(opened.text, nullptr, false);
  opened.digest = syncPlainDigest(opened.text);
  return opened;
}

}  // namespace

QCoro::Task<std::vector<std::optional<OpenedRecord>>> openSyncRecords(std::vector<Bytes> keys,
                                                                      std::vector<Bytes> boxes) {
  using Opened = std::vector<std::optional<OpenedRecord>>;
  if (boxes.empty()) co_return Opened{};
  QCoro::Task<Opened> work = onWorker<Opened>([keys = std::move(keys), boxes = std::move(boxes)]() mutable {
    std::vector<std::optional<Bytes>> plains = openSyncBoxesLoose(keys, boxes);
    for (Bytes& key : keys) wipeBytes(key);
    Opened opened;
    opened.reserve(plains.size());
    for (const std::optional<Bytes>& plain : plains) opened.push_back(readOpened(plain));
    return opened;
  });
  co_return co_await std::move(work);
}

}  // namespace voma
