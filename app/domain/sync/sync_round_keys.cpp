#include "domain/sync/sync_round_steps.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

bool queued(const SyncRoundWork& work, const std::string& key) {
  const std::vector<std::string>& queue = work.args.queueKeys;
  return std::find(queue.begin(), queue.end(), key) != queue.end();
}

// The queued documents whose buckets are not held back.
DocBucketPlan newDocuments(const SyncRoundWork& work) {
  DocBucketPlan plan{work.args.docDevices, work.args.docMembers, {}};
  for (const BookDoc& doc : work.args.docs) {
    if (queued(work, "doc:" + doc.id) && !work.heldBuckets.contains(doc.id)) plan.docs.push_back(doc);
  }
  return plan;
}

}  // namespace

QCoro::Task<std::optional<SyncReport>> settleBookKeys(SyncRoundWork& work) {
  const SyncBookArgs& args = work.args;
  if (args.phase == CloudSyncPhase::push) {
    const std::optional<std::string> error = co_await work.bookKeys.placeDocBuckets(
        work.client, work.place, work.device, newDocuments(work), work.state, work.keys);
    if (error) co_return work.fail(*error);
  }
  const bool dropUngranted = !args.isOwner && !args.pushesCatalog;
  work.grants = co_await work.bookKeys.mergeGrantedDeks(work.client, work.place, work.device, dropUngranted,
                                                        work.state, work.keys, work.wraps);
  for (const auto& [bucket, cap] : work.grants.caps) work.caps[bucket] = cap;
  const KeyRepair repair = co_await work.bookKeys.repairBucketKeys(work.client, work.place, work.device, work.state,
                                                                   work.keys);
  if (repair.error) co_return work.fail(*repair.error);
  if (syncNoteOwner(work.state, work.grants.owner, work.device.id)) co_await saveRoundState(work);
  if (args.phase == CloudSyncPhase::push) co_await registerMembers(work);
  co_return std::nullopt;
}

// Member devices get their rights before the push, which may write their access
// lists with keys made here. A refusal stops the registrations but not the push;
// the round reports it afterwards.
QCoro::Task<void> registerMembers(SyncRoundWork& work) {
  // Records not opened yet may hold rights that change what a member gets.
  if (!work.heldBuckets.empty()) co_return;
  for (const MemberAccess& access : work.args.memberAccess) {
    std::optional<std::string> error =
        co_await work.bookKeys.registerMember(work.client, work.place, work.device, access, work.state, work.keys);
    if (error) {
      work.accessError = std::move(error);
      co_return;
    }
  }
}

}  // namespace voma
