// The working copy of an approval route: what each kind lets the editor add,
// move and remove, and the order those changes keep.
#include <gtest/gtest.h>

#include <sstream>

#include "features/book/step_draft.h"

namespace voma::tests {
namespace {

// The step starts with an empty third field, its members, so a case needs only an id and a type.
DocStep step(const std::string& id, DocStepType type) { return DocStep{id, type, {}}; }

std::vector<std::string> idsOf(const std::vector<DocStep>& steps) {
  std::vector<std::string> ids;
  for (const DocStep& each : steps) ids.push_back(each.id);
  return ids;
}

// Turns types into their names so that a failed comparison prints readable words instead of enum
// values.
std::vector<std::string> namesOf(const std::vector<DocStepType>& types) {
  std::vector<std::string> names;
  for (const DocStepType type : types) names.emplace_back(docStepTypeName(type));
  return names;
}

// "+type" adds, "-id" removes, "move from to" reorders.
void apply(StepDraft& draft, const std::string& op) {
  // The position of the name in kDocStepTypeNames is cast to the enum value, so the table must
  // follow the enum's order. A name missing from the table adds nothing. What add returns is
  // dropped here, which lets a case list additions that the draft refuses and then check that
  // nothing changed.
  if (op[0] == '+') {
    for (std::size_t at = 0; at < kDocStepTypeNames.size(); ++at) {
      if (op.substr(1) == kDocStepTypeNames[at]) draft.add(static_cast<DocStepType>(at));
    }
  } else if (op[0] == '-') {
    draft.remove(op.substr(1));
  } else {
    // For "move 1 3" the stream yields the verb, then 1 and 3, the zero-based positions handed to
    // the draft.
    std::istringstream words(op);
    std::string verb;
    int from = 0;
    int to = 0;
    words >> verb >> from >> to;
    draft.move(from, to);
  }
}

// One row of the table: the route it starts with, the operations applied in sequence, the exact
// step ids left at the end, and the type names still offered for adding after that.
struct OrderCase {
  const char* name;
  BookDocKind kind;
  std::vector<DocStep> start;
  std::vector<std::string> ops;
  std::vector<std::string> ids;
  std::vector<std::string> offered;
};

// A new id is the type name plus a number shared by all types: in the first case the dunning step
// takes 0 and the approval takes 1, although it is the first approval. Refused additions use up no
// number, so the expense case, after two refusals, still gets approve-0.
TEST(StepDraftTest, EachKindKeepsItsOrder) {
  const std::vector<OrderCase> cases{
      {"collect: dunning before the cashier, an approval before the dunning",
       BookDocKind::collect,
       {step("cashier", DocStepType::cashier)},
       {"+dunning", "+approve"},
       {"approve-1", "dunning-0", "cashier"},
       {"approve", "prepare"}},
      {"payment: an approval goes before the preparation",
       BookDocKind::payment,
       {step("approve", DocStepType::approve), step("cashier", DocStepType::cashier)},
       {"+prepare", "+approve"},
       {"approve", "approve-1", "prepare-0", "cashier"},
       {"approve"}},
      {"advance: ids count across types",
       BookDocKind::advance,
       {step("cashier", DocStepType::cashier)},
       {"+approve", "+prepare"},
       {"approve-0", "prepare-1", "cashier"},
       {"approve"}},
      {"advance: a second preparation or cashier is not added",
       BookDocKind::advance,
       {step("prepare", DocStepType::prepare), step("cashier", DocStepType::cashier)},
       {"+prepare", "+cashier", "+dunning"},
       {"prepare", "cashier"},
       {"approve"}},
      {"reimburse: a removed cashier may come back, and goes last",
       BookDocKind::reimburse,
       {step("approve", DocStepType::approve)},
       {"+cashier", "+prepare"},
       {"approve", "prepare-1", "cashier-0"},
       {"approve"}},
      {"expense: only approvals, appended",
       BookDocKind::expense,
       {step("approve", DocStepType::approve)},
       {"+prepare", "+cashier", "+approve"},
       {"approve", "approve-0"},
       {"approve"}},
      {"collect: moves reorder the movable steps only",
       BookDocKind::collect,
       {step("a", DocStepType::approve), step("p", DocStepType::prepare), step("d", DocStepType::dunning),
        step("c", DocStepType::cashier)},
       {"move 0 1", "move 1 3"},
       {"p", "a", "d", "c"},
       {"approve"}},
      {"collect: the dunning step may go, the cashier may not",
       BookDocKind::collect,
       {step("d", DocStepType::dunning), step("c", DocStepType::cashier)},
       {"-c", "-d"},
       {"c"},
       {"approve", "prepare", "dunning"}},
      {"payment: the cashier stays",
       BookDocKind::payment,
       {step("approve", DocStepType::approve), step("cashier", DocStepType::cashier)},
       {"-cashier", "-approve"},
       {"cashier"},
       {"approve", "prepare"}},
  };
  for (const OrderCase& each : cases) {
    // Each case gets a fresh draft, so the numbers in new ids start from 0 again.
    StepDraft draft(each.kind, each.start);
    for (const std::string& op : each.ops) apply(draft, op);
    // Whole lists are compared, so a step in the wrong place fails just as a missing one does.
    // After "move 0 1" the route a, p, d, c becomes p, a, d, c, and "move 1 3" must then leave it
    // as it is.
    EXPECT_EQ(idsOf(draft.steps()), each.ids) << each.name;
    // The order of the offered types counts too. A type that may appear once drops out while the
    // route holds it and returns after its removal, as dunning does in the collect case that
    // removes it.
    EXPECT_EQ(namesOf(draft.addable()), each.offered) << each.name;
  }
}

TEST(StepDraftTest, AnEntryRouteKeepsOneStep) {
  StepDraft draft(BookDocKind::expense, {step("approve", DocStepType::approve)});
  EXPECT_FALSE(draft.canRemove("approve"));
  // The refused removal must leave the route untouched, not merely be reported by canRemove.
  draft.remove("approve");
  EXPECT_EQ(idsOf(draft.steps()), std::vector<std::string>{"approve"});
  // The checks below need two steps, so the test stops here if the addition fails.
  ASSERT_TRUE(draft.add(DocStepType::approve));
  EXPECT_TRUE(draft.canRemove("approve"));
  // With two approvals either one may go, the original as well as the added one; the rule is about
  // how many remain, not which.
  EXPECT_TRUE(draft.canRemove("approve-0"));
  draft.remove("approve");
  EXPECT_EQ(idsOf(draft.steps()), std::vector<std::string>{"approve-0"});
  // The added step is now the only one left and is held just as the original was.
  EXPECT_FALSE(draft.canRemove("approve-0"));
}

TEST(StepDraftTest, OnlyStepsAddedHereWithoutMembersAreUnset) {
  StepDraft draft(BookDocKind::advance, {step("approve", DocStepType::approve), step("cashier", DocStepType::cashier)});
  EXPECT_FALSE(draft.hasUnset()) << "steps that came with the route are the owner's";
  draft.add(DocStepType::approve);
  // The new approval lands after the existing one and before the cashier, hence index 1.
  EXPECT_TRUE(draft.isUnset(draft.steps()[1]));
  draft.setMembers("approve-0", {"p-1"});
  EXPECT_FALSE(draft.hasUnset());
  draft.setMembers("approve-0", {});
  EXPECT_TRUE(draft.hasUnset()) << "emptied again, it is unset again";
  // Removing the step while it is still empty must also clear the unset state, or a step no longer
  // in the route would keep counting.
  draft.remove("approve-0");
  EXPECT_FALSE(draft.hasUnset());
}

}  // namespace
}  // namespace voma::tests
