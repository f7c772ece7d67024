#include <QDebug>
#include <QScopeGuard>
#include <algorithm>

#include "domain/common/json.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_push_extras.h"
#include "domain/sync/sync_push_sender.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

std::vector<PushItem> freshItems(const SyncRoundWork& work, const PushGroup& group) {
  std::vector<PushItem> fresh;
  for (const PushItem& item : group.items) {
    if (!pushItemStale(work, item)) fresh.push_back(item);
  }
  return fresh;
}

QCoro::Task<std::int64_t> freshCount(SyncRoundWork& work, const PushPlan& plan) {
  std::int64_t count = 0;
  for (const PushGroup& group : plan.groups) {
    co_await yieldSyncFrame(work.stopwatch);
    count += std::count_if(group.items.begin(), group.items.end(),
                           [&](const PushItem& item) { return !pushItemStale(work, item); });
  }
  co_return count;
}

// A group too large for one request goes alone in slices; a refused slice stops it.
QCoro::Task<std::optional<std::string>> sendLargeGroup(PushSender& sender, const std::vector<PushItem>& fresh) {
  for (std::size_t start = 0; start < fresh.size(); start += kPushBatchLimit) {
    const std::size_t end = std::min(fresh.size(), start + kPushBatchLimit);
    std::vector<PushItem> slice(fresh.begin() + static_cast<std::ptrdiff_t>(start),
                                fresh.begin() + static_cast<std::ptrdiff_t>(end));
    if (std::optional<std::string> error = co_await sender.sendSlice(std::move(slice))) co_return error;
  }
  co_return std::nullopt;
}

// Sends the groups in order, batching whole groups; the first error word, or none.
QCoro::Task<std::optional<std::string>> sendGroups(SyncRoundWork& work, PushSender& sender, const PushPlan& plan) {
  for (const PushGroup& group : plan.groups) {
    co_await yieldSyncFrame(work.stopwatch);
    std::vector<PushItem> fresh = freshItems(work, group);
    // The owner roster has no queue key: nothing of it is ever reported done.
    const bool queued = group.queueKey != kOwnersGroup;
    if (fresh.empty()) {
      if (queued) sender.finish(group.queueKey, group.items.front().digest);
      continue;
    }
    if (fresh.size() + sender.pendingSize() > kPushBatchLimit) {
      if (std::optional<std::string> error = co_await sender.flush()) co_return error;
    }
    if (fresh.size() > kPushBatchLimit) {
      if (std::optional<std::string> error = co_await sendLargeGroup(sender, fresh)) co_return error;
      if (queued) sender.finish(group.queueKey, fresh.front().digest);
      continue;
    }
    sender.addPending(std::move(fresh), group.queueKey);
  }
  co_return co_await sender.flush();
}

SyncReport pushReport(SyncRoundWork& work, const PushPlan& plan, PushSender& sender) {
  SyncReport report;
  report.pushedCount = sender.pushedCount;
  if (plan.catalogWord) {
    report.status = plan.catalogWord;
    report.failedKeys = {"catalog"};
  } else if (!work.heldBuckets.empty()) {
    report.status = "partial";
  }
  for (const auto& [bucket, seq] : work.heldBuckets) report.heldBuckets.push_back(bucket);
  report.done = std::move(sender.done);
  report.digests = std::move(work.reportDigests);
  report.pushedFace = sender.pushedFace;
  return report;
}

}  // namespace

QCoro::Task<SyncReport> runPushPhase(SyncRoundWork& work) {
  PushPlan prepared = co_await preparePush(work);
  auto plan = std::make_shared<PushPlan>(std::move(prepared));
  const auto release = qScopeGuard([&plan] { releaseOnWorker(std::move(plan)); });
  const PushExtras extras = pushExtras(work);
  const std::int64_t groupsTotal = co_await freshCount(work, *plan);
  PushSender sender(work, groupsTotal + extras.freshCount(work));
  sender.reportPush();
  if (std::optional<std::string> error = co_await sendGroups(work, sender, *plan)) {
    co_await saveRoundProgress(work, true);
    co_return work.fail(*error, sender.done, sender.pushedCount);
  }
  sender.done.insert(sender.done.end(), plan->extraDone.begin(), plan->extraDone.end());
  if (std::optional<std::string> error = co_await sendExtras(work, sender, extras)) {
    std::vector<std::string> done = sender.done;
    std::erase(done, std::string("acl"));
    co_return work.fail(*error, done, sender.pushedCount);
  }
  const auto& queue = work.args.queueKeys;
  const bool aclQueued = std::find(queue.begin(), queue.end(), "acl") != queue.end();
  if (aclQueued && std::find(sender.done.begin(), sender.done.end(), "acl") == sender.done.end()) {
    sender.done.push_back("acl");
  }
  co_await saveRoundProgress(work, true);
  qDebug().noquote() << QString::fromStdString("voma sync " + work.place.bookId +
                                               " pushed=" + std::to_string(sender.pushedCount));
  co_return pushReport(work, *plan, sender);
}

}  // namespace voma
