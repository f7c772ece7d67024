// The tabs of the entry sheet by the member's rights.
#include <gtest/gtest.h>

#include "features/compose/entry_tabs.h"

namespace voma {
namespace {

using Kind = EntryTab::Kind;

// Whole lists are compared, so the order of the tabs and the absence of others are checked too.
TEST(EntryTabs, RightsDecideTheTabsAndEditsShowEveryType) {
  TabRights viewer;
  EXPECT_EQ(entryTabs(viewer), std::vector<EntryTab>{{Kind::quick}});

  TabRights member;
  // Income is not granted, so no income tab is expected. The corporate tab belongs between payment
  // and reimburse.
  member.expense = member.transfer = true;
  member.payment = member.reimburse = true;
  member.corporatePayment = true;
  EXPECT_EQ(entryTabs(member), (std::vector<EntryTab>{{Kind::quick},
                                                      {Kind::type, TxType::expense},
                                                      {Kind::type, TxType::transfer},
                                                      {Kind::doc, TxType::expense, BookDocKind::payment},
                                                      {Kind::corporate, TxType::expense, BookDocKind::payment},
                                                      {Kind::doc, TxType::expense, BookDocKind::reimburse}}));

  TabRights corporateOnly;
  corporateOnly.corporatePayment = true;
  // Only the last tab is compared, which leaves the ones before it open.
  EXPECT_EQ(entryTabs(corporateOnly).back().kind, Kind::corporate) << "the corporate tab without the payment tab";

  // The same rights now give other tabs: income appears although it was not granted, and the quick
  // and document tabs go.
  member.editing = true;
  EXPECT_EQ(entryTabs(member), (std::vector<EntryTab>{{Kind::type, TxType::expense},
                                                      {Kind::type, TxType::income},
                                                      {Kind::type, TxType::transfer}}));
}

}  // namespace
}  // namespace voma
