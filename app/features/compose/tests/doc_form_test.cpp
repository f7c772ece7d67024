// The rules of document applications: the kind an application opens with, the
// default accounts and payee, and the submission's checks in their order.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "features/compose/doc_form.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// Builds an account from just the fields these tests vary. The defaults give a visible cash
// account, so a case spells out a type or the hidden flag only when its outcome depends on it.
Account account(const std::string& id, const std::string& currency, AccountType type = AccountType::cash,
                bool hidden = false) {
  Account a;
  a.id = id;
  a.currency = currency;
  a.type = type;
  a.hidden = hidden;
  return a;
}

TEST(DocForm, TheKindAskedForWhenAllowedElseTheFirstAllowed) {
  const auto only = [](std::set<BookDocKind> allowed) {
    // The set is captured by copy because the returned predicate outlives the call that received
    // it; a reference would dangle.
    return [allowed](BookDocKind kind) { return allowed.contains(kind); };
  };
  EXPECT_EQ(applyDocOf(BookDocKind::reimburse, only({BookDocKind::reimburse, BookDocKind::advance})),
            BookDocKind::reimburse);
  // The kind asked for is refused while two others are allowed. Payment wins because it comes
  // before collect in the fixed order; the order in which the set is written plays no part.
  EXPECT_EQ(applyDocOf(BookDocKind::reimburse, only({BookDocKind::collect, BookDocKind::payment})),
            BookDocKind::payment)
      << "advance, payment, collect, reimburse is the order";
  EXPECT_EQ(applyDocOf(std::nullopt, only({})), std::nullopt);
}

// Each row gives the accounts on offer, the current choice and the expected one. In DocAccounts
// the first value is the main account, which for a collection is the receivable side, and the
// second is the to side. With "cny" on both sides and "rec" the only receivable, the main side
// moves to "rec" and the to side keeps "cny".
TEST(DocForm, DefaultAccounts) {
  struct Case {
    const char* name;
    BookDocKind kind;
    std::vector<Account> accounts;
    DocAccounts current;
    DocAccounts expected;
  };
  const std::vector<Account> plain{account("cny", "CNY"), account("usd", "USD")};
  const Case cases[] = {
      {"a collection without receivables takes the first account on both sides", BookDocKind::collect, plain, {},
       {"cny", "cny"}},
      {"the first account is itself the first receivable", BookDocKind::collect,
       {account("rec", "CNY", AccountType::receivable), account("usd", "USD")}, {}, {"rec", "rec"}},
      {"a receivable side that is no receivable moves to the first receivable", BookDocKind::collect,
       {account("cny", "CNY"), account("rec", "CNY", AccountType::receivable)}, {"cny", "cny"}, {"rec", "cny"}},
      {"hidden and 8-decimal accounts are never defaults", BookDocKind::advance,
       {account("h", "CNY", AccountType::cash, true), account("btc", "BTC"), account("usd", "USD")}, {"btc", {}},
       {"usd", {}}},
      {"an eligible account stays; the to side is left alone", BookDocKind::payment, plain, {"usd", "x"},
       {"usd", "x"}},
      {"only BTC and ETH accounts: nothing changes", BookDocKind::advance,
       {account("btc", "BTC"), account("eth", "ETH")}, {"kept", {}}, {"kept", {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(docDefaultAccounts(c.kind, c.accounts, c.current), c.expected) << c.name;
  }
}

// A saved payee survives only while it is still in the list: "gone" is not, so the first entry
// replaces it. An empty list gives no payee, even when one was saved.
TEST(DocForm, DefaultPayeeKeepsASavedOneElseTakesTheFirst) {
  EXPECT_EQ(defaultPayee({"p1", "p2"}, "p2"), "p2");
  EXPECT_EQ(defaultPayee({"p1", "p2"}, "gone"), "p1");
  EXPECT_EQ(defaultPayee({}, "p1"), std::nullopt);
}

// The accepted baseline that each case breaks in its own way. The to account, payee flag and
// incoming amount stay at their defaults, so a case that changes the kind must set those it needs.
DocCheckInputs validPayment() {
  DocCheckInputs in;
  in.kind = BookDocKind::payment;
  in.mayApply = true;
  in.amountExpr = "12";
  in.currency = "CNY";
  in.accountId = "a";
  in.categoryIsExpenseLeaf = true;
  return in;
}

// Rows with two defects at once pin the order of the checks: the expected notice belongs to the
// earlier one, so swapping two checks in checkDoc fails here.
TEST(DocForm, TheFirstFailingCheckIsReportedInOrder) {
  struct Case {
    const char* name;
    std::function<void(DocCheckInputs&)> change;
    // Compared with the English text itself, so rewording that message also means updating this
    // row.
    const char* notice;  // empty: accepted
  };
  const Case cases[] = {
      {"a valid payment", [](DocCheckInputs&) {}, ""},
      {"an amount of 0 passes", [](DocCheckInputs& in) { in.amountExpr = "0"; }, ""},
      {"no right, everything else missing too",
       [](DocCheckInputs& in) {
         in.mayApply = false;
         in.amountExpr = "";
       },
       "Viewers cannot record transactions"},
      {"an empty amount before the account", [](DocCheckInputs& in) {
         // A lone space counts as empty. The account is cleared too, which shows that the amount
         // is checked first.
         in.amountExpr = " ";
         in.accountId.reset();
       },
       "Enter an amount"},
      {"a reimbursement without a payee, before its category",
       [](DocCheckInputs& in) {
         in.kind = BookDocKind::reimburse;
         in.categoryIsExpenseLeaf = false;
       },
       "Add a reimbursement account in Me first"},
      {"a reimbursement asks for no account",
       [](DocCheckInputs& in) {
         in.kind = BookDocKind::reimburse;
         in.payeeFound = true;
         in.accountId.reset();
       },
       ""},
      {"a payment without an account", [](DocCheckInputs& in) { in.accountId.reset(); }, "Choose an account"},
      {"a collection without its deposit account",
       [](DocCheckInputs& in) {
         in.kind = BookDocKind::collect;
         in.toAccountId.reset();
       },
       "Choose an account"},
      {"a payment whose category is no expense leaf", [](DocCheckInputs& in) { in.categoryIsExpenseLeaf = false; },
       "Choose a level-2 category"},
      {"an advance carries no category",
       [](DocCheckInputs& in) {
         in.kind = BookDocKind::advance;
         in.categoryIsExpenseLeaf = false;
       },
       ""},
      {"a collection into its own receivable account",
       [](DocCheckInputs& in) {
         in.kind = BookDocKind::collect;
         // Equals the baseline's accountId. The -1 below would be refused as well, so this row
         // also puts the same-account check before the incoming amount.
         in.toAccountId = "a";
         in.incomingUnits = -1;
       },
       "Can't transfer to the same account"},
      {"a collection between currencies without the incoming amount",
       [](DocCheckInputs& in) {
         in.kind = BookDocKind::collect;
         // The accounts now differ, which leaves the -1 incoming amount as the reason for refusal.
         in.toAccountId = "b";
         in.incomingUnits = -1;
       },
       "Enter an amount"},
  };
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  for (const Case& c : cases) {
    // Every row starts from a fresh baseline, so no change leaks into the next one.
    DocCheckInputs in = validPayment();
    c.change(in);
    EXPECT_EQ(refusalText(checkDoc(in).refusal, en).toStdString(), c.notice) << c.name;
  }
}

TEST(DocForm, AReimbursementIsReadWithTwoDecimalsWhateverTheAccount) {
  DocCheckInputs in = validPayment();
  in.kind = BookDocKind::reimburse;
  in.payeeFound = true;
  in.currency = "BTC";
  in.amountExpr = "12.5";
  // Two decimals apply despite the BTC currency: 12.5 × 100 = 1250.
  EXPECT_EQ(checkDoc(in).amountUnits, 1250);
  in.kind = BookDocKind::payment;
  // With only the kind changed, BTC's eight decimals count: 12.5 × 100,000,000 = 1,250,000,000.
  EXPECT_EQ(checkDoc(in).amountUnits, 1'250'000'000) << "a payment follows its account";
}

TEST(DocForm, ACollectionPassesItsIncomingAmount) {
  DocCheckInputs in = validPayment();
  in.kind = BookDocKind::collect;
  in.toAccountId = "b";
  in.incomingUnits = 345;
  EXPECT_EQ(checkDoc(in).incomingUnits, 345);
  in.kind = BookDocKind::advance;
  // The input still holds 345 from the collection above, so the kind alone makes checkDoc drop it.
  EXPECT_EQ(checkDoc(in).incomingUnits, std::nullopt) << "only a collection has one";
}

}  // namespace
}  // namespace voma
