/*
 * Fetches one page with a GET, in a loop that repeats the same request after a dropped connection
 * or with a smaller limit after a refused size. The limit that worked is remembered in the
 * client's pageLimits, so later calls start from it.
 */
#include "domain/sync/sync_pull_page.h"

#include <QDebug>

#include "domain/sync/catalog_sync.h"
#include "domain/sync/cloud_sync_client.h"

namespace voma {
namespace {

constexpr int kConnectAttempts = 3;

std::string opsPath(const SyncBookPlace& place, std::int64_t after, std::int64_t limit, const std::string& bucketId) {
  std::string path = "/v1/books/" + place.bookId + "/ops?after=" + std::to_string(after) +
                     "&limit=" + std::to_string(limit);
  if (!bucketId.empty()) path += "&bucket_id=" + catalogEncodeId(bucketId);
  return path;
}

}  // namespace

QCoro::Task<SyncReply> pullSyncPage(CloudSyncClient& client, SyncBookPlace place, SyncDevice device,
                                    std::int64_t after, std::string bucketId) {
  // The smaller limit is remembered for each pair of server and pin, so one server's refusal does
  // not shrink the pages asked of another.
  const std::string serverKey = place.server + "|" + place.pin;
  auto& limits = client.pageLimits();
  const auto lower = [&] {
    limits[serverKey] = kSyncSmallPageLimit;
    return kSyncSmallPageLimit;
  };
  std::int64_t limit = limits.count(serverKey) ? limits[serverKey] : kSyncPageLimit;
  for (int attempt = 1;; ++attempt) {
    std::optional<SyncReply> reply;
    try {
      reply = co_await client.send(place.server, device, "GET", opsPath(place, after, limit, bucketId), place.pin);
    } catch (const CloudSyncException& e) {
      // On attempts 1 and 2 a connect failure leaves reply empty and the loop goes on below; on
      // attempt 3 it is rethrown.
      if (e.code != "connect" || attempt >= kConnectAttempts) throw;
    }
    if (!reply) {
      if (limit > kSyncSmallPageLimit) limit = lower();
      qDebug().noquote() << QString::fromStdString("voma sync " + place.bookId + " pull after=" + std::to_string(after) +
                                                   " retry " + std::to_string(attempt) +
                                                   " limit=" + std::to_string(limit));
      continue;
    }
    // Once the limit is 128 a 400 or 413 goes back to the caller, so this branch runs at most once
    // in a call. It still uses up an attempt: after a refusal on attempt 1, the second connect
    // failure is thrown.
    if ((reply->status == 400 || reply->status == 413) && limit > kSyncSmallPageLimit) {
      limit = lower();
      continue;
    }
    co_return std::move(*reply);
  }
}

}  // namespace voma
