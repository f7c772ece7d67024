/*
 * Replaces one member id by another in entries, routes and documents. Entries are changed in
 * place, while routes and documents are returned as changed copies that share swapSteps for their
 * step members.
 */
#include "domain/access/member_id_swap.h"

#include <algorithm>

namespace voma {
namespace {

std::vector<DocStep> swapSteps(std::vector<DocStep> steps, const std::string& oldId, const std::string& newId) {
  for (DocStep& step : steps) std::replace(step.memberIds.begin(), step.memberIds.end(), oldId, newId);
  return steps;
}

}  // namespace

bool swapTxMember(Tx& tx, const std::string& oldId, const std::string& newId) {
  if (tx.memberId != oldId) return false;
  tx.memberId = newId;
  return true;
}

DocPipeline swapPipelineMember(const DocPipeline& route, const std::string& oldId, const std::string& newId) {
  DocPipeline next = route;
  next.steps = swapSteps(route.steps, oldId, newId);
  if (route.corpSteps) next.corpSteps = swapSteps(*route.corpSteps, oldId, newId);
  // Set even when no step named the old id, so the caller need not check whether anything changed.
  next.at = 0;
  return next;
}

BookDoc swapDocMember(const BookDoc& doc, const std::string& oldId, const std::string& newId) {
  BookDoc next = doc;
  if (next.applicantId == oldId) next.applicantId = newId;
  next.steps = swapSteps(doc.steps, oldId, newId);
  // Past events are rewritten as well, so the history names the new id throughout.
  for (BookDocEvent& event : next.events) {
    if (event.actorId == oldId) event.actorId = newId;
  }
  return next;
}

}  // namespace voma
