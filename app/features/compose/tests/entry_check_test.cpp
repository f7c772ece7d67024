// The checks of a save, in their order, with the notices the user reads.
#include <gtest/gtest.h>

#include <functional>

#include "features/compose/entry_check.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// The baseline that checkEntry accepts. Each test starts from its own copy, so a refusal can only
// come from what that test changed. A rule added to checkEntry needs its passing value here, or
// the rows that expect acceptance start to fail.
EntryCheckInputs validExpense() {
  EntryCheckInputs in;
  in.mayWrite = true;
  in.amountExpr = "12";
  in.currency = "CNY";
  in.accountId = "a";
  in.categoryIsLeafOfType = true;
  return in;
}

// Each row spoils the baseline and names the one notice expected. Rows with several faults pin the
// order of the checks: the right to write, then the amount, then the account, then the category.
TEST(EntryCheck, TheFirstFailingCheckIsReportedInOrder) {
  struct Case {
    const char* name;
    std::function<void(EntryCheckInputs&)> change;
    // Compared as English text, so refusalText has to give an empty string for an accepted entry.
    const char* notice;  // empty: accepted
  };
  const Case cases[] = {
      {"a valid expense", [](EntryCheckInputs&) {}, ""},
      {"a viewer, with everything else missing too",
       [](EntryCheckInputs& in) {
         // Three faults at once, yet only the missing right is reported.
         in.mayWrite = false;
         in.amountExpr = "";
         in.accountId.reset();
       },
       "Viewers cannot record transactions"},
      {"an edit of an entry from a document",
       [](EntryCheckInputs& in) {
         // mayWrite stays true from the baseline. The document notice has to win over the missing
         // right to edit.
         in.editing = in.editedExists = in.editedFromDoc = true;
         in.mayEdit = false;
       },
       "Posted documents cannot be edited"},
      {"an edit of an entry that is gone",
       [](EntryCheckInputs& in) {
         // editedExists is left unset here, so editedFromDoc alone must not bring up the document
         // notice.
         in.editing = true;
         in.editedFromDoc = true;
       },
       "Viewers cannot record transactions"},
      {"a blank amount before a missing account",
       [](EntryCheckInputs& in) {
         in.amountExpr = "  ";
         in.accountId.reset();
       },
       "Enter an amount"},
      {"an amount of 0 passes", [](EntryCheckInputs& in) { in.amountExpr = "0"; }, ""},
      {"a formula worth 0 passes", [](EntryCheckInputs& in) { in.amountExpr = "5-5"; }, ""},
      {"an empty incoming amount between currencies",
       [](EntryCheckInputs& in) {
         // The outgoing 12 is fine. The empty incoming side, in USD against CNY, gets the same
         // notice as an empty amount.
         in.type = TxType::transfer;
         in.toAccountId = "b";
         in.incomingExpr = "";
         in.toCurrency = "USD";
       },
       "Enter an amount"},
      {"no account before a wrong category",
       [](EntryCheckInputs& in) {
         in.accountId.reset();
         in.categoryIsLeafOfType = false;
       },
       "Choose an account"},
      {"a parent or foreign category", [](EntryCheckInputs& in) { in.categoryIsLeafOfType = false; },
       "Choose a level-2 category"},
      {"a transfer needs no category",
       [](EntryCheckInputs& in) {
         in.type = TxType::transfer;
         in.categoryIsLeafOfType = false;
         in.toAccountId = "b";
       },
       ""},
      {"a transfer to itself",
       [](EntryCheckInputs& in) {
         // The baseline already pays from "a", so both sides are now the same account.
         in.type = TxType::transfer;
         in.toAccountId = "a";
       },
       "Can't transfer to the same account"},
      {"a transfer without a to account goes on",
       [](EntryCheckInputs& in) { in.type = TxType::transfer; }, ""},
      {"a new entry for approval on an 8-decimal account",
       [](EntryCheckInputs& in) { in.blockedByCrypto = true; },
       "Entries that need approval can't use Bitcoin or Ethereum accounts yet"},
  };
  const AppLocalizations& en = lookupAppLocalizations("en");
  for (const Case& c : cases) {
    // Built anew for each row, so no change leaks into the next one.
    EntryCheckInputs in = validExpense();
    c.change(in);
    const EntryCheck check = checkEntry(in);
    EXPECT_EQ(refusalText(check.refusal, en).toStdString(), c.notice) << c.name;
  }
}

// Amounts come back in hundredths for both currencies: 12+3 is 15, saved as 1500, and 2*7 is 14,
// saved as 1400.
TEST(EntryCheck, FormulasAreSavedAsTheirValue) {
  EntryCheckInputs in = validExpense();
  in.amountExpr = "12+3";
  EXPECT_EQ(checkEntry(in).amountUnits, 1500);
  in.type = TxType::transfer;
  in.toAccountId = "b";
  in.incomingExpr = "2*7";
  in.toCurrency = "USD";
  EXPECT_EQ(checkEntry(in).incomingUnits, 1400);
}

TEST(EntryCheck, NoticesSpeakTheUsersLanguage) {
  EXPECT_EQ(refusalText(EntryRefusal::amount, lookupAppLocalizations("ru")), QStringLiteral("Введите сумму"));
  EXPECT_EQ(refusalText(EntryRefusal::sameAccount, lookupAppLocalizations("zh")), QStringLiteral("不能转账到相同账户"));
}

}  // namespace
}  // namespace voma
