#pragma once
// The working copy of one approval route while it is edited. The steps that may
// be reordered come first, then the dunning step (collect only), then the cashier
// step, and every change keeps that order. Steps added here start without members
// and count as unset until someone is chosen; the ones handed in never do.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/doc_pipeline.h"

namespace voma {

class StepDraft {
 public:
  StepDraft(BookDocKind kind, std::vector<DocStep> steps);

  const std::vector<DocStep>& steps() const { return steps_; }
  std::vector<DocStep> movable() const;
  std::optional<DocStep> dunning() const;
  std::optional<DocStep> cashier() const;
  // Expense, income and transfer: approve steps only, added at once.
  bool entryKind() const;
  // What "Add step" offers, in order.
  std::vector<DocStepType> addable() const;

  // False when the type may not be added (again).
  bool add(DocStepType type);
  bool canRemove(const std::string& id) const;
  void remove(const std::string& id);
  // Moves a reorderable step; `to` counts after the step was taken out.
  void move(int from, int to);
  void setMembers(const std::string& id, const std::vector<std::string>& memberIds);
  bool isUnset(const DocStep& step) const;
  bool hasUnset() const;

 private:
  bool has(DocStepType type) const;
  std::string freshId(DocStepType type);
  void write(std::vector<DocStep> movable, std::optional<DocStep> dunning, std::optional<DocStep> cashier);

  BookDocKind kind_;
  std::vector<DocStep> steps_;
  std::set<std::string> added_;
  int counter_ = 0;
};

}  // namespace voma
