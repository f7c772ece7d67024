/*
 * Decides which steps a document's route has and in what order, and which transaction type a kind
 * posts. sanitizeDocSteps either reduces a route to its approvals or filters it with keptSteps and
 * then arranges it with ordered. Corporate routes go through the same path as payments and get
 * their id prefix last.
 */
#include "domain/access/doc_route.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace voma {
namespace {

constexpr std::string_view kCorpPrefix = "corp-";

DocStep step(std::string id, DocStepType type) { return {std::move(id), type, {}}; }

bool postsDirectly(BookDocKind kind) {
  return kind == BookDocKind::expense || kind == BookDocKind::income || kind == BookDocKind::transfer;
}

// Owner approvals become plain approvals and the rest is dropped. If nothing is left, as with a
// route holding only a cashier, the kind's default route is used, so the result is never empty.
std::vector<DocStep> approvalsOnly(BookDocKind kind, const std::vector<DocStep>& steps) {
  std::vector<DocStep> kept;
  for (const DocStep& s : steps) {
    if (s.type == DocStepType::approve || s.type == DocStepType::ownerApprove) {
      kept.push_back({s.id, DocStepType::approve, s.memberIds});
    }
  }
  return kept.empty() ? defaultDocSteps(kind) : kept;
}

// First pass: which steps stay, with their counted type and an id for unnamed ones.
std::vector<DocStep> keptSteps(BookDocKind kind, const std::vector<DocStep>& steps) {
  std::vector<DocStep> kept;
  bool prepare = false, cashier = false, dunning = false;
  for (const DocStep& s : steps) {
    DocStepType type = s.type == DocStepType::ownerApprove ? DocStepType::approve : s.type;
    bool keep = true;
    // exchange sets the flag and returns its former value, so the first step of the type stays and
    // later ones are dropped.
    if (type == DocStepType::prepare) keep = !std::exchange(prepare, true);
    if (type == DocStepType::cashier) keep = !std::exchange(cashier, true);
    if (type == DocStepType::dunning) keep = kind == BookDocKind::collect && !std::exchange(dunning, true);
    if (!keep) continue;
    // The number is the count of steps kept so far, not the position in the input: an unnamed
    // approval after two kept steps becomes "approve-2".
    std::string id = s.id.empty() ? std::string(docStepTypeName(type)) + "-" + std::to_string(kept.size()) : s.id;
    kept.push_back({std::move(id), type, s.memberIds});
  }
  return kept;
}

// Second pass: approvals and preparation first, then dunning, then the cashier.
std::vector<DocStep> ordered(const std::vector<DocStep>& kept) {
  // Approvals and preparation keep their relative order: cashier, approve, dunning comes out as
  // approve, dunning, cashier. keptSteps must run first, since with two cashier or dunning steps
  // only the last would survive here.
  std::vector<DocStep> route;
  std::optional<DocStep> dunning, cashier;
  for (const DocStep& s : kept) {
    if (s.type == DocStepType::dunning) {
      dunning = s;
    } else if (s.type == DocStepType::cashier) {
      cashier = s;
    } else {
      route.push_back(s);
    }
  }
  if (dunning) route.push_back(*dunning);
  // A cashier step added here has no members.
  route.push_back(cashier ? *cashier : step("cashier", DocStepType::cashier));
  return route;
}

}  // namespace

std::vector<DocStep> defaultDocSteps(BookDocKind kind) {
  switch (kind) {
    case BookDocKind::collect:
      return {step("cashier", DocStepType::cashier)};
    case BookDocKind::expense:
    case BookDocKind::income:
    case BookDocKind::transfer:
      return {step("approve", DocStepType::approve)};
    case BookDocKind::reimburse:
    case BookDocKind::advance:
    case BookDocKind::payment:
      break;
  }
  // Reached by the kinds that break out of the switch above.
  return {step("approve", DocStepType::approve), step("cashier", DocStepType::cashier)};
}

std::vector<DocStep> sanitizeDocSteps(BookDocKind kind, const std::vector<DocStep>& steps) {
  if (postsDirectly(kind)) return approvalsOnly(kind, steps);
  return ordered(keptSteps(kind, steps));
}

std::vector<DocStep> sanitizeCorpSteps(const std::vector<DocStep>& steps) {
  std::vector<DocStep> route = sanitizeDocSteps(BookDocKind::payment, steps);
  for (DocStep& s : route) {
    // Checking first keeps a second run from doubling the prefix. It follows the sanitising so
    // that generated ids and an added cashier get it too, the latter as "corp-cashier"; docIsCorp
    // recognises a route by this prefix.
    if (!s.id.starts_with(kCorpPrefix)) s.id = std::string(kCorpPrefix) + s.id;
  }
  return route;
}

std::vector<DocStep> defaultCorpSteps() {
  return {step("corp-approve", DocStepType::approve), step("corp-prepare", DocStepType::prepare),
          step("corp-cashier", DocStepType::cashier)};
}

TxType txTypeOfDoc(BookDocKind kind) {
  switch (kind) {
    case BookDocKind::income:
      return TxType::income;
    case BookDocKind::transfer:
    case BookDocKind::advance:
    case BookDocKind::collect:
      return TxType::transfer;
    case BookDocKind::expense:
    case BookDocKind::reimburse:
    case BookDocKind::payment:
      break;
  }
  return TxType::expense;
}

}  // namespace voma
