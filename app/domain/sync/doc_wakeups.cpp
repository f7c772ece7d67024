/*
 * Works out which devices to wake for a document: its status and step pick the people, and the
 * people give device ids. The helpers return pointers into the caller's member list, so these hold
 * only while that list is alive and unchanged. Collecting ids in a set removes duplicates and
 * fixes the order before the limit is applied.
 */
#include "domain/sync/doc_wakeups.h"

#include <algorithm>
#include <set>

#include "domain/access/doc_pipeline.h"
#include "domain/pairing/member_device.h"

namespace voma {
namespace {

// The applicant id may name a member or a device the member owns, so both are compared.
std::vector<const Person*> applicantsOf(const BookDoc& doc, const std::vector<Person>& members) {
  std::vector<const Person*> people;
  for (const Person& member : members) {
    if (member.id == doc.applicantId || member.ownsDevice(doc.applicantId)) people.push_back(&member);
  }
  return people;
}

// An index outside the steps gives nobody: with 2 steps, index 2 is already past the end. Owners
// stand in only when the step lists no ids; listed ids that match no member are skipped without
// that fallback.
std::vector<const Person*> stepPeople(const BookDoc& doc, const std::vector<Person>& members) {
  std::vector<const Person*> people;
  if (doc.stepIndex < 0 || doc.stepIndex >= static_cast<std::int64_t>(doc.steps.size())) return people;
  const DocStep& step = doc.steps[static_cast<std::size_t>(doc.stepIndex)];
  if (step.memberIds.empty()) {
    for (const Person& member : members) {
      if (member.role == MemberRole::owner) people.push_back(&member);
    }
    return people;
  }
  for (const std::string& id : step.memberIds) {
    const auto found = std::find_if(members.begin(), members.end(), [&](const Person& p) { return p.id == id; });
    if (found != members.end()) people.push_back(&*found);
  }
  return people;
}

}  // namespace

std::vector<std::string> docWakeDevices(const BookDoc& doc, const std::vector<Person>& members,
                                        const std::string& selfDeviceId) {
  if (doc.status != BookDocStatus::pending && doc.status != BookDocStatus::returned) return {};
  const bool backToApplicant = doc.status == BookDocStatus::returned && doc.stepIndex < 0;
  const std::vector<const Person*> people = backToApplicant ? applicantsOf(doc, members) : stepPeople(doc, members);
  std::set<std::string> ids;
  for (const Person* person : people) {
    for (const MemberDevice& device : person->boundDevices()) {
      if (looksLikeDeviceId(device.id)) ids.insert(device.id);
    }
    if (looksLikeDeviceId(person->id)) ids.insert(person->id);
  }
  // Removed before the cut, so this device does not use up one of the places. With 40 ids left,
  // the 32 lowest are kept.
  ids.erase(selfDeviceId);
  std::vector<std::string> sorted(ids.begin(), ids.end());
  if (sorted.size() > kMaxWokenDevices) sorted.resize(kMaxWokenDevices);
  return sorted;
}

std::string docWakeKind(const BookDoc& doc) {
  return docIsCorp(doc) ? std::string("payment_corp") : std::string(bookDocKindName(doc.kind));
}

}  // namespace voma
