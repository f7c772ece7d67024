#pragma once
// How an approval document moves: advancing a step, sending it back, resubmitting
// or voiding a returned one, and the members stamped on a step as it becomes
// current. Every rule takes a document and gives a new one (or none when the rule
// does not apply); none stores, notifies or checks rights. Each transition
// appends exactly one event and raises the version by one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"

namespace voma {

// Who acts: the member, and this device when its id is well formed.
struct DocActor {
  std::string memberId;
  std::optional<std::string> deviceId;
};

// A moved document; `passedLast` when its step index ran past the last step,
// so that the caller settles it.
struct DocAdvance {
  BookDoc doc;
  bool passedLast = false;
};

// What a resubmission changes; a field left empty keeps the document's value.
struct DocRevision {
  std::int64_t amountCents = 0;
  std::optional<std::vector<TxFile>> attachments;
  std::optional<std::string> categoryId;
  std::optional<std::string> fromAccountId;
  std::optional<TimePoint> happenedAt;
  std::optional<std::string> reason;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> toAmountCents;
};

// A pending document moves one step on; `action` is the event's word.
std::optional<DocAdvance> advanceOpenDoc(const BookDoc& doc, const std::string& action, const DocActor& actor,
                                         const std::vector<TxFile>& files, const std::string& note,
                                         const std::vector<DocStep>& liveSteps);
// A pending document goes one step back, or to its applicant (index -1) from the first.
std::optional<BookDoc> returnOpenDoc(const BookDoc& doc, const DocActor& actor, const std::vector<TxFile>& files,
                                     const std::vector<DocStep>& liveSteps, const std::string& note);
// A returned document is pending again one step on; a negative amount refuses.
std::optional<DocAdvance> resubmitReturnedDoc(const BookDoc& doc, const DocActor& actor, const DocRevision& revision,
                                              const std::vector<TxFile>& files, const std::vector<DocStep>& liveSteps);
std::optional<BookDoc> voidReturnedDoc(const BookDoc& doc, const DocActor& actor, const std::vector<TxFile>& files);

// The target amount scaled to a new amount (halves away from zero); none keeps it.
std::optional<std::int64_t> revisedToAmountCents(const BookDoc& doc, std::int64_t newAmountCents);
// The step's member list replaced; an index outside the steps changes nothing.
BookDoc stampStep(const BookDoc& doc, std::int64_t index, std::vector<std::string> memberIds);
// The members a step takes as it becomes current: the live step's of the same id,
// else its own; none for an index outside the steps.
std::vector<std::string> membersAtHandoff(const BookDoc& doc, std::int64_t index,
                                          const std::vector<DocStep>& liveSteps);

bool docIsOpen(BookDocStatus status);
// Whether a pulled copy replaces the local one (none when there is no local copy).
bool syncTakesPulledDoc(const BookDoc& pulled, const std::optional<BookDoc>& local, bool localChangeQueued);
// Whether this device pushes the document: an open one always, a closed one only
// from the device (or, without a device id, the member) of its last event.
bool syncPushesClosedDoc(const BookDoc& doc, const std::optional<std::string>& deviceId,
                         const std::string& memberId);

}  // namespace voma
