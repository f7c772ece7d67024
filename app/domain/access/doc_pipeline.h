#pragma once
// Approval routes: the steps of a document kind's route and the route a book
// stores for each kind (a pipeline), with the corporate route of payments.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

enum class BookDocKind { reimburse, advance, collect, expense, income, transfer, payment };
inline constexpr std::array<std::string_view, 7> kBookDocKindNames{
    "reimburse", "advance", "collect", "expense", "income", "transfer", "payment"};
std::string_view bookDocKindName(BookDocKind kind);

enum class DocStepType { approve, ownerApprove, prepare, dunning, cashier };
inline constexpr std::array<std::string_view, 5> kDocStepTypeNames{"approve", "ownerApprove", "prepare", "dunning",
                                                                   "cashier"};
std::string_view docStepTypeName(DocStepType type);

struct DocStep {
  std::string id;  // names the step within its route
  DocStepType type = DocStepType::approve;
  std::vector<std::string> memberIds;  // who may act on the step

  static DocStep fromJson(const Json& obj);
  Json toJson() const;
  DocStep copyWith(std::vector<std::string> members) const { return {id, type, std::move(members)}; }
  bool operator==(const DocStep&) const = default;
};

struct DocPipelineChanges {
  std::optional<std::vector<DocStep>> steps;
  std::optional<bool> corpOn;
  std::optional<std::vector<DocStep>> corpSteps;
  std::optional<std::int64_t> changedAt;
};

struct DocPipeline {
  std::string bookId;
  BookDocKind kind = BookDocKind::reimburse;
  std::vector<DocStep> steps;
  bool corpOn = false;  // the corporate route of payments is switched on
  std::optional<std::vector<DocStep>> corpSteps;  // absent when never set
  std::int64_t at = 0;  // sync stamp

  static DocPipeline fromJson(const Json& obj);
  Json toJson() const;
  DocPipeline copyWith(const DocPipelineChanges& changes) const;
  bool operator==(const DocPipeline&) const = default;
};

}  // namespace voma
