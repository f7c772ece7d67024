#include <QDebug>
#include <QScopeGuard>
#include <algorithm>

#include "domain/common/json.h"
#include "domain/sync/release_in_turns.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_plain.h"
#include "domain/sync/sync_push_extras.h"
#include "domain/sync/sync_push_sender.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

std::vector<const PushItem*> freshItems(const SyncRoundWork& work, const PushGroup& group) {
  std::vector<const PushItem*> fresh;
  for (const PushItem& item : group.items) {
    if (!pushItemStale(work, item)) fresh.push_back(&item);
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

// One step of sending the groups, in their order: a group with nothing fresh
// finished at once, a batch of whole groups, or a slice of a group too large
// for one request (the last slice finishes it).
struct PushStep {
  PushBatch items;                     // none: `finishes` is done without a request
  std::vector<std::string> groupKeys;  // the whole groups of a batch
  std::optional<std::string> finishes;
  std::string digest;  // what `finishes` is reported with
};

// Whole groups are batched; a group too large for one request goes alone, in
// slices. Nothing is sent here: the steps are known before the first request,
// so that each batch can be made ready while the one before it is on its way.
// The groups' fresh items do not change meanwhile: no two groups share a key.
QCoro::Task<std::vector<PushStep>> planSteps(SyncRoundWork& work, const PushPlan& plan) {
  std::vector<PushStep> steps;
  PushStep pending;
  const auto flush = [&] {
    if (!pending.items.empty()) steps.push_back(std::move(pending));
    pending = PushStep{};
  };
  for (const PushGroup& group : plan.groups) {
    co_await yieldSyncFrame(work.stopwatch);
    std::vector<const PushItem*> fresh = freshItems(work, group);
    // The owner roster has no queue key: nothing of it is ever reported done.
    const bool queued = group.queueKey != kOwnersGroup;
    if (fresh.empty()) {
      if (queued) steps.push_back(PushStep{{}, {}, group.queueKey, group.items.front().digest});
      continue;
    }
    if (fresh.size() + pending.items.size() > kPushBatchLimit) flush();
    if (fresh.size() > kPushBatchLimit) {
      for (std::size_t start = 0; start < fresh.size(); start += kPushBatchLimit) {
        const std::size_t end = std::min(fresh.size(), start + kPushBatchLimit);
        PushStep slice{{fresh.begin() + static_cast<std::ptrdiff_t>(start), fresh.begin() + static_cast<std::ptrdiff_t>(end)},
                       {}, std::nullopt, {}};
        if (end == fresh.size() && queued) {
          slice.finishes = group.queueKey;
          slice.digest = fresh.front()->digest;
        }
        steps.push_back(std::move(slice));
      }
      continue;
    }
    pending.items.insert(pending.items.end(), fresh.begin(), fresh.end());
    pending.groupKeys.push_back(group.queueKey);
  }
  flush();
  co_return steps;
}

// The batch of the first step after `at` that sends one, or none.
const PushBatch* followingBatch(const std::vector<PushStep>& steps, std::size_t at) {
  for (std::size_t next = at + 1; next < steps.size(); ++next) {
    if (!steps[next].items.empty()) return &steps[next].items;
  }
  return nullptr;
}

// Sends the groups in order; the first error word, or none.
QCoro::Task<std::optional<std::string>> sendGroups(SyncRoundWork& work, PushSender& sender, const PushPlan& plan) {
  std::vector<PushStep> steps = co_await planSteps(work, plan);
  for (std::size_t at = 0; at < steps.size(); ++at) {
    PushStep& step = steps[at];
    if (step.items.empty()) {
      sender.finish(*step.finishes, step.digest);
      continue;
    }
    sender.setFollowing(followingBatch(steps, at));
    // Named, not a temporary of the co_await: g++ 12 destroys such a temporary twice.
    // The step's batch and keys go with its request, so a whole book's keys are
    // let go request by request rather than all at once when the last one ends.
    QCoro::Task<std::optional<std::string>> sending =
        step.groupKeys.empty() ? sender.sendSlice(std::move(step.items))
                               : sender.sendGroups(std::move(step.items), std::move(step.groupKeys));
    const std::optional<std::string> error = co_await std::move(sending);
    if (error) {
      sender.setFollowing(nullptr);
      co_return error;
    }
    if (step.finishes) sender.finish(*step.finishes, step.digest);
  }
  sender.setFollowing(nullptr);
  co_return std::nullopt;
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

// The plan's groups and their index grew on the UI thread and are let go here in
// turns, unless a worker writing a body still holds the plan.
void releasePlan(std::shared_ptr<PushPlan> plan) {
  if (plan.use_count() > 1) return releaseOnWorker(std::move(plan));
  releaseInTurns(std::make_shared<std::unordered_map<std::string, std::size_t>>(std::move(plan->groupIndex)));
  releaseInTurns(std::make_shared<std::vector<PushGroup>>(std::move(plan->groups)));
}

}  // namespace

QCoro::Task<SyncReport> runPushPhase(SyncRoundWork& work) {
  PushPlan prepared = co_await preparePush(work);
  auto plan = std::make_shared<PushPlan>(std::move(prepared));
  const auto release = qScopeGuard([&plan] { releasePlan(std::move(plan)); });
  const PushExtras extras = pushExtras(work);
  const std::int64_t groupsTotal = co_await freshCount(work, *plan);
  PushSender sender(work, groupsTotal + extras.freshCount(work), plan);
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
