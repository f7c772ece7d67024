/*
 * Pins the default approval route of each document kind, the clean-up that turns any list of steps
 * into a valid route for its kind, and the type of entry a kind leads to. The clean-up tests
 * compare whole step lists, so ids, types, members and order all count. Corporate routes have a
 * clean-up of their own, which must leave its own defaults unchanged.
 */
#include <gtest/gtest.h>

#include "domain/access/doc_route.h"

namespace voma {
namespace {

using Steps = std::vector<DocStep>;

// Builds a step in one short call; without a member list the step names nobody.
DocStep s(const char* id, DocStepType type, std::vector<std::string> members = {}) {
  return {id, type, std::move(members)};
}

constexpr auto approve = DocStepType::approve;
constexpr auto ownerApprove = DocStepType::ownerApprove;
constexpr auto prepare = DocStepType::prepare;
constexpr auto dunning = DocStepType::dunning;
constexpr auto cashier = DocStepType::cashier;

TEST(DefaultDocSteps, PerKind) {
  EXPECT_EQ(defaultDocSteps(BookDocKind::collect), (Steps{s("cashier", cashier)}));
  for (auto kind : {BookDocKind::expense, BookDocKind::income, BookDocKind::transfer}) {
    EXPECT_EQ(defaultDocSteps(kind), (Steps{s("approve", approve)}));
  }
  for (auto kind : {BookDocKind::reimburse, BookDocKind::advance, BookDocKind::payment}) {
    EXPECT_EQ(defaultDocSteps(kind), (Steps{s("approve", approve), s("cashier", cashier)}));
  }
}

TEST(SanitizeDocSteps, Table) {
  struct Case {
    const char* what;
    BookDocKind kind;
    Steps in;
    Steps out;
  };
  // The number in a generated id is the step's position after surplus steps are dropped but before
  // reordering. In the case with two dunning steps, the owner approval is fifth in the input and
  // third once d2 and c2 are gone, hence approve-2. The cashier then moves to the end, with
  // dunning just before it.
  const Case cases[] = {
      {"expense keeps no prepare or cashier", BookDocKind::expense, {s("p", prepare), s("c", cashier)},
       {s("approve", approve)}},
      {"income turns owner approval into approval", BookDocKind::income,
       {s("a1", ownerApprove, {"m1"}), s("a2", approve)}, {s("a1", approve, {"m1"}), s("a2", approve)}},
      {"transfer keeps an empty id", BookDocKind::transfer, {s("", approve)}, {s("", approve)}},
      {"reimbursement reorders and names", BookDocKind::reimburse,
       {s("c", cashier, {"m9"}), s("", approve, {"m1"}), s("p1", prepare), s("p2", prepare), s("x", approve)},
       {s("approve-1", approve, {"m1"}), s("p1", prepare), s("x", approve), s("c", cashier, {"m9"})}},
      {"collection keeps its dunning before the cashier", BookDocKind::collect, {s("d", dunning), s("a", approve)},
       {s("a", approve), s("d", dunning), s("cashier", cashier)}},
      {"advance drops dunning", BookDocKind::advance, {s("d", dunning), s("a", approve)},
       {s("a", approve), s("cashier", cashier)}},
      {"collection keeps one dunning and one cashier", BookDocKind::collect,
       {s("", dunning), s("", cashier), s("d2", dunning), s("c2", cashier), s("", ownerApprove)},
       {s("approve-2", approve), s("dunning-0", dunning), s("cashier-1", cashier)}},
      {"empty reimbursement", BookDocKind::reimburse, {}, {s("cashier", cashier)}},
      {"empty payment", BookDocKind::payment, {}, {s("cashier", cashier)}},
      {"empty expense", BookDocKind::expense, {}, {s("approve", approve)}},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeDocSteps(c.kind, c.in), c.out) << c.what;
}

TEST(SanitizeCorpSteps, PrefixesEveryStep) {
  // An id that already starts with "corp-" is kept, so the prefix is not doubled; "pay" gains it.
  EXPECT_EQ(sanitizeCorpSteps({s("corp-a", approve), s("pay", cashier)}),
            (Steps{s("corp-a", approve), s("corp-pay", cashier)}));
  EXPECT_EQ(sanitizeCorpSteps({}), (Steps{s("corp-cashier", cashier)}));
  // The unnamed step is numbered by position and prefixed, giving corp-prepare-0. Dunning is
  // dropped, and the missing cashier is appended.
  EXPECT_EQ(sanitizeCorpSteps({s("", prepare), s("d", dunning)}),
            (Steps{s("corp-prepare-0", prepare), s("corp-cashier", cashier)}));
  EXPECT_EQ(defaultCorpSteps(),
            (Steps{s("corp-approve", approve), s("corp-prepare", prepare), s("corp-cashier", cashier)}));
  // Cleaning the defaults must change nothing, or a stored default route would differ after its
  // next clean-up.
  EXPECT_EQ(sanitizeCorpSteps(defaultCorpSteps()), defaultCorpSteps());
}

TEST(TxTypeOfDoc, PerKind) {
  EXPECT_EQ(txTypeOfDoc(BookDocKind::expense), TxType::expense);
  EXPECT_EQ(txTypeOfDoc(BookDocKind::reimburse), TxType::expense);
  EXPECT_EQ(txTypeOfDoc(BookDocKind::payment), TxType::expense);
  EXPECT_EQ(txTypeOfDoc(BookDocKind::income), TxType::income);
  EXPECT_EQ(txTypeOfDoc(BookDocKind::transfer), TxType::transfer);
  // An advance and a collection move money between accounts, so they count as transfers rather
  // than expense or income.
  EXPECT_EQ(txTypeOfDoc(BookDocKind::advance), TxType::transfer);
  EXPECT_EQ(txTypeOfDoc(BookDocKind::collect), TxType::transfer);
}

}  // namespace
}  // namespace voma
