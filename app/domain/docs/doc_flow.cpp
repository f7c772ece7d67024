/*
 * Builds the next state of an approval document and decides which copies sync takes or pushes.
 * Advancing, returning and resubmitting share one path: check the status, choose the new step
 * index, stamp that step with its current members, then let touch record the event. Voiding skips
 * the stamp because no step becomes current. The two sync rules stand apart from this and only
 * compare status, version and the last event.
 */
#include "domain/docs/doc_flow.h"

#include <cmath>

namespace voma {
namespace {

// Both -1 (the applicant) and steps.size() (past the last step) are normal index values that name
// no step. The size is cast to signed because -1 compared as unsigned would become a huge number.
bool inSteps(const BookDoc& doc, std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(doc.steps.size());
}

BookDoc stampedAt(const BookDoc& doc, std::int64_t index, const std::vector<DocStep>& liveSteps) {
  if (!inSteps(doc, index)) return doc;
  return stampStep(doc, index, membersAtHandoff(doc, index, liveSteps));
}

// The last stage every transition shares: one event appended, the version raised.
BookDoc touch(const BookDoc& doc, const std::string& action, const DocActor& actor, const std::vector<TxFile>& files,
              const std::string& note, BookDocStatus status, BookDocChanges changes = {}) {
  // The caller's changes, such as the step index, are kept; status, version and events are set
  // here last, so no transition can supply its own.
  BookDocEvent event;
  event.at = Clock::now();
  event.actorId = actor.memberId;
  event.action = action;
  event.note = note;
  event.files = files;
  event.deviceId = actor.deviceId;
  std::vector<BookDocEvent> events = doc.events;
  events.push_back(std::move(event));
  changes.status = status;
  // Stamping a step leaves the version alone, so a stamp and a touch together count as one change.
  changes.version = doc.version + 1;
  changes.events = std::move(events);
  return doc.copyWith(changes);
}

}  // namespace

// Returned counts as open since it can still be resubmitted; the sync rules below build on this
// split.
bool docIsOpen(BookDocStatus status) {
  return status == BookDocStatus::pending || status == BookDocStatus::returned;
}

std::vector<std::string> membersAtHandoff(const BookDoc& doc, std::int64_t index,
                                          const std::vector<DocStep>& liveSteps) {
  if (!inSteps(doc, index)) return {};
  const DocStep& own = doc.steps[static_cast<std::size_t>(index)];
  // Steps are matched by id, not position, so a reordered route still finds the right one. A match
  // wins even when its member list is empty; the document's own list serves only when the id is
  // gone.
  for (const DocStep& live : liveSteps) {
    if (live.id == own.id) return live.memberIds;
  }
  return own.memberIds;
}

BookDoc stampStep(const BookDoc& doc, std::int64_t index, std::vector<std::string> memberIds) {
  if (!inSteps(doc, index)) return doc;
  // The change set replaces the step list as a whole, so a full copy is edited and passed on.
  std::vector<DocStep> steps = doc.steps;
  auto& step = steps[static_cast<std::size_t>(index)];
  step = step.copyWith(std::move(memberIds));
  BookDocChanges changes;
  changes.steps = std::move(steps);
  return doc.copyWith(changes);
}

std::optional<DocAdvance> advanceOpenDoc(const BookDoc& doc, const std::string& action, const DocActor& actor,
                                         const std::vector<TxFile>& files, const std::string& note,
                                         const std::vector<DocStep>& liveSteps) {
  if (doc.status != BookDocStatus::pending) return std::nullopt;
  const std::int64_t next = doc.stepIndex + 1;
  const BookDoc stamped = stampedAt(doc, next, liveSteps);
  BookDocChanges changes;
  changes.stepIndex = next;
  // The status stays pending even past the end. With 3 steps, advancing from index 2 gives 3,
  // nothing is stamped, and passedLast tells the caller to settle.
  const BookDoc moved = touch(stamped, action, actor, files, note, BookDocStatus::pending, changes);
  return DocAdvance{moved, next >= static_cast<std::int64_t>(doc.steps.size())};
}

std::optional<BookDoc> returnOpenDoc(const BookDoc& doc, const DocActor& actor, const std::vector<TxFile>& files,
                                     const std::vector<DocStep>& liveSteps, const std::string& note) {
  if (doc.status != BookDocStatus::pending) return std::nullopt;
  // From index 2 this gives 1 and from 0 it gives -1; a document already at -1 stays there and
  // does not sink to -2.
  const std::int64_t back = doc.stepIndex > 0 ? doc.stepIndex - 1 : -1;
  const BookDoc stamped = stampedAt(doc, back, liveSteps);
  BookDocChanges changes;
  changes.stepIndex = back;
  return touch(stamped, "reject", actor, files, note, BookDocStatus::returned, changes);
}

std::optional<DocAdvance> resubmitReturnedDoc(const BookDoc& doc, const DocActor& actor, const DocRevision& revision,
                                              const std::vector<TxFile>& files, const std::vector<DocStep>& liveSteps) {
  if (doc.status != BookDocStatus::returned || revision.amountCents < 0) return std::nullopt;
  // Returning left the index one before the step that refused, so one step on leads back to it:
  // refused at 1, returned to 0, resubmitted to 1.
  const std::int64_t next = doc.stepIndex + 1;
  const BookDoc stamped = stampedAt(doc, next, liveSteps);
  BookDocChanges changes;
  changes.stepIndex = next;
  // The amount is a plain number and is always written, so a caller must fill it in even when it
  // is unchanged. The other fields are optional and passed on as they are.
  changes.amountCents = revision.amountCents;
  changes.reason = revision.reason;
  changes.happenedAt = revision.happenedAt;
  changes.fromAccountId = revision.fromAccountId;
  changes.toAccountId = revision.toAccountId;
  changes.categoryId = revision.categoryId;
  changes.toAmountCents = revision.toAmountCents;
  // These are the document's own attachments; the separate files argument goes on the event.
  changes.files = revision.attachments;
  const BookDoc moved = touch(stamped, "revise", actor, files, "", BookDocStatus::pending, changes);
  return DocAdvance{moved, next >= static_cast<std::int64_t>(doc.steps.size())};
}

std::optional<BookDoc> voidReturnedDoc(const BookDoc& doc, const DocActor& actor, const std::vector<TxFile>& files) {
  if (doc.status != BookDocStatus::returned) return std::nullopt;
  return touch(doc, "void", actor, files, "", BookDocStatus::voided);
}

std::optional<std::int64_t> revisedToAmountCents(const BookDoc& doc, std::int64_t newAmountCents) {
  // The check for a positive old amount also guards the division below, and an unchanged amount
  // returns early so that it is never rounded again.
  if (!doc.toAmountCents || doc.amountCents <= 0 || newAmountCents == doc.amountCents) return std::nullopt;
  // With 10 sent and 5 received, a new amount of 3 gives 3 * 5 / 10 = 1.5, rounded to 2.
  // Multiplying as doubles avoids integer overflow, at the price of exactness in very large
  // products.
  const double scaled = static_cast<double>(newAmountCents) * static_cast<double>(*doc.toAmountCents) /
                        static_cast<double>(doc.amountCents);
  return static_cast<std::int64_t>(std::llround(scaled));
}

// The checks run from strongest to weakest and their order is the rule: closed beats open, done
// beats any other closed state, then the higher version wins. A local pending copy at version 9
// therefore yields to a pulled voided one at version 3.
bool syncTakesPulledDoc(const BookDoc& pulled, const std::optional<BookDoc>& local, bool localChangeQueued) {
  if (!local) return !localChangeQueued;
  const bool localOpen = docIsOpen(local->status);
  const bool pulledOpen = docIsOpen(pulled.status);
  if (localOpen && !pulledOpen) return true;
  if (!localOpen && pulledOpen) return false;
  const bool localDone = local->status == BookDocStatus::done;
  const bool pulledDone = pulled.status == BookDocStatus::done;
  if (localDone && !pulledDone) return false;
  if (pulledDone && !localDone) return true;
  if (local->version > pulled.version) return false;
  // Two closed copies of equal version settle on the pulled one, even with a local change queued.
  if (!localOpen && !pulledOpen && local->version == pulled.version) return true;
  if (pulled.version > local->version) return true;
  // Only two open copies of equal version get this far, and there an unsent local change is kept.
  return !localChangeQueued;
}

bool syncPushesClosedDoc(const BookDoc& doc, const std::optional<std::string>& deviceId,
                         const std::string& memberId) {
  if (docIsOpen(doc.status)) return true;
  // Without an event there is nobody to attribute the closing to, so no device pushes it.
  if (doc.events.empty()) return false;
  const BookDocEvent& last = doc.events.back();
  // A recorded device id decides alone: the same member on another device does not push, nor does
  // a device without an id.
  if (last.deviceId) return deviceId && *last.deviceId == *deviceId;
  return last.actorId == memberId;
}

}  // namespace voma
