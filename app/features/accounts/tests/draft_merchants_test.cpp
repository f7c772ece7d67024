// The wizard's merchant list: seeded from the drafts once per merchant, a name
// typed again is the merchant already there, and the search finds pinyin.
#include <gtest/gtest.h>

#include "features/accounts/account_draft_map.h"
#include "features/accounts/draft_merchants.h"

namespace voma::tests {
namespace {

// Builds a platform draft that carries a merchant. Name and currency are the same in each one, so
// two of these drafts differ only by the merchant passed in.
AccountDraft platformOf(const char* merchantId, const char* merchantName) {
  AccountDraft draft;
  draft.type = AccountType::platform;
  draft.name = "Wallet";
  draft.currency = "CNY";
  Merchant merchant;
  merchant.id = merchantId;
  merchant.name = merchantName;
  draft.merchant = merchant;
  return draft;
}

TEST(DraftMerchantsTest, TheDraftsMerchantsAreListedOnceAndANameTypedAgainIsThatMerchant) {
  AccountDraft cash;
  cash.name = "Cash";
  cash.currency = "CNY";
  DraftMerchants list;
  // Four drafts leave two merchants: "m-1" comes twice and the cash draft has none.
  list.seed(accountDraftOptionsMap("CNY", {platformOf("m-1", "美团"), cash, platformOf("m-1", "美团"),
                                            platformOf("m-2", "Taobao")}, -1));
  ASSERT_EQ(list.count(), 2);

  struct Case {
    const char* typed;
    QString id;  // empty: a new merchant
  };
  // The typed name is trimmed before it is compared, so "  美团 " finds "m-1", while three spaces
  // leave nothing and answer with an empty id.
  for (const Case& c : {Case{"  美团 ", "m-1"}, Case{"Taobao", "m-2"}, Case{"   ", ""}}) {
    EXPECT_EQ(list.add(QString::fromUtf8(c.typed)), c.id) << c.typed;
  }
  EXPECT_EQ(list.count(), 2) << "nothing added for a known or a blank name";

  const QString made = list.add(QStringLiteral(" Didi "));
  EXPECT_TRUE(made.startsWith(QStringLiteral("draft-merchant-")));
  EXPECT_EQ(list.merchant(made).value("name").toString(), QStringLiteral("Didi"));
  EXPECT_EQ(list.add(QStringLiteral("Didi")), made) << "the added merchant is offered from now on";

  // "mt" is the pinyin initials of 美团 (mei tuan). Neither "Taobao" nor "Didi" contains it, so one
  // row is expected.
  const QVariantList found = list.rowsMatching(QStringLiteral("mt"));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].toMap().value("id").toString(), QStringLiteral("m-1"));
  // Three rows are the two seeded merchants and the added "Didi".
  EXPECT_EQ(list.rowsMatching(QStringLiteral(" ")).size(), 3) << "a blank query keeps every merchant";
}

}  // namespace
}  // namespace voma::tests
