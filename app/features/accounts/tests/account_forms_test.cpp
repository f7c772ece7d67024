// The new-account form and the account editor over the open book: what Save
// refuses and why, what it stores, and what the editor says of an account in use.
#include <QSignalSpy>

#include "features/accounts/account_draft_map.h"
#include "features/accounts/account_editor.h"
#include "features/accounts/new_account_form.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// Calls the new-account form and the account editor directly, with no page drawn, against the book
// the fixture provides. The helpers put accounts, merchants, transactions and documents in place
// first; a test then sends a save or a delete through a form and reads both the notice of the
// refusal and what the book holds afterwards. Many checks depend on `accountsOf` listing the
// newest account first, so the front is the latest one stored and the back is the earliest.
class AccountFormsTest : public BookPageFixture {
 protected:
  // Stores an account through the book's setup, past the form and its checks. The id comes from
  // the front of the list, not from the add's own result, so the add has to succeed and the list
  // has to stay newest first.
  std::string addStored(AccountType type, const char* name, std::optional<std::string> merchant = std::nullopt,
                        const char* currency = "CNY", std::int64_t opening = 0) {
    s().setup().addAccount(currency, std::nullopt, std::move(merchant), name, opening, type);
    return s().accountsOf(bookId).front().id;
  }
  std::string merchant(const char* name) { return s().setup().addMerchant(name)->id; }
  // Saves a new account; the notice it refused with, or "" when it was added.
  QString saveNew(AccountType type, const char* name, const std::string& merchantId = "", const char* opening = "",
                  const char* currency = "CNY") {
    // A fresh form for each call, so no type or option carries over from one save to the next. The
    // type goes in as a property before `save`, which takes no type of its own.
    NewAccountForm form;
    form.setProperty("type", QString::fromUtf8(accountTypeName(type)));
    QSignalSpy refused(&form, &NewAccountForm::refused);
    // The count before the save lets each caller also prove that a refusal stored nothing and that
    // a success stored exactly one account.
    const std::size_t before = s().accountsOf(bookId).size();
    const bool added = form.save(QString::fromUtf8(name), QString::fromUtf8(opening), QString::fromUtf8(currency),
                                 QString::fromStdString(merchantId), QString());
    // The return value and the signal have to agree: true with no refusal, or false with one.
    EXPECT_EQ(added, refused.isEmpty());
    EXPECT_EQ(s().accountsOf(bookId).size(), before + (added ? 1 : 0));
    // The first argument of `refused` is the notice; the short reason is the second and is not
    // looked at here.
    return refused.isEmpty() ? QString() : refused.front().front().toString();
  }
  // Ids are built from the account and a counter that starts at 0, so two calls for one account
  // would repeat them; ask for the full count in one call.
  void addTx(const std::string& accountId, int count) {
    for (int i = 0; i < count; ++i) {
      Tx tx;
      tx.id = "t-" + accountId + std::to_string(i);
      tx.bookId = bookId;
      tx.accountId = accountId;
      tx.amountCents = 100;
      s().transactions.push_back(tx);
    }
    // The rows were pushed into the list by hand, so listeners are told once, after the last row.
    s().notifyListeners();
  }
  // Adds a document that names the account as its source. The id is the number of documents
  // already there, "d-0" and then "d-1", which stays unique as long as none is taken out.
  void addDoc(const std::string& accountId, BookDocStatus status) {
    BookDoc doc;
    doc.id = "d-" + std::to_string(access().docs().size());
    doc.bookId = bookId;
    doc.status = status;
    doc.fromAccountId = accountId;
    access().docs().push_back(doc);
  }
};

// Each row fails at the earliest check it can. The first lacks both merchant and name yet gets the
// merchant notice, which fixes that order; three spaces count as no name; and " Bank " matches the
// stored "Bank" because names are trimmed before they are compared. That nothing is stored is
// checked inside `saveNew`.
TEST_F(AccountFormsTest, SaveRefusesInOrderAndStoresNothing) {
  const std::string shop = merchant("Shop");
  addStored(AccountType::debit, "Bank");
  const struct {
    AccountType type;
    const char* name;
    std::string merchantId;
    const char* notice;
  } cases[] = {
      {AccountType::liability, "", "", "Pick a merchant or customer first"},
      {AccountType::liability, "Loan", "", "Pick a merchant or customer first"},
      {AccountType::liability, "   ", shop, "Enter an account name"},
      {AccountType::cash, "", "", "Enter an account name"},
      {AccountType::debit, " Bank ", "", "An account with this name already exists"},
  };
  for (const auto& row : cases) EXPECT_EQ(saveNew(row.type, row.name, row.merchantId), row.notice) << row.name;
}

// A name has to be unique within one type and one merchant together. Of the "Deposit" accounts,
// the second differs from the first by merchant and the third by type, so both pass; the fourth
// repeats type and merchant and is refused.
TEST_F(AccountFormsTest, NamesAreUniquePerTypeAndMerchant) {
  const std::string landlord = merchant("Landlord");
  const std::string bank = merchant("Bank");
  EXPECT_EQ(saveNew(AccountType::receivable, "Deposit", landlord), "");
  EXPECT_EQ(saveNew(AccountType::receivable, "Deposit", bank), "") << "another merchant may share the name";
  EXPECT_EQ(saveNew(AccountType::liability, "Deposit", landlord), "") << "so may another type of the merchant";
  EXPECT_EQ(saveNew(AccountType::receivable, "Deposit", landlord),
            "This merchant or customer already has an account with that name");
  EXPECT_EQ(saveNew(AccountType::cash, "Deposit"), "");
  // With the newest first, the back is the first account saved, the landlord's receivable.
  // `saveNew` passes no icon, so the one stored was filled in from the merchant.
  const Account stored = s().accountsOf(bookId).back();
  EXPECT_EQ(stored.merchantId, landlord);
  EXPECT_EQ(stored.icon, "shop") << "the merchant's icon";
}

// Despite its name, `openingCents` counts the smallest unit the currency keeps: 1,234.56 CNY is
// 123456 at two places, while 0.125 BTC is 12500000 at eight. The last amount gives 999999999999,
// which would not fit in 32 bits.
TEST_F(AccountFormsTest, TheOpeningAmountIsStoredInTheFormsCurrency) {
  EXPECT_EQ(saveNew(AccountType::cash, "Wallet", "", "1,234.56"), "");
  EXPECT_EQ(saveNew(AccountType::invest, "Coins", "", "0.125", "BTC"), "");
  EXPECT_EQ(saveNew(AccountType::cash, "Jar", "", "9999999999.99"), "");
  const std::vector<Account> accounts = s().accountsOf(bookId);
  ASSERT_EQ(accounts.size(), 3u);
  // The indexes run backwards: Wallet was saved first and so stands last, at 2.
  EXPECT_EQ(accounts[2].openingCents, 123456);
  EXPECT_EQ(accounts[1].openingCents, 12500000);
  EXPECT_EQ(accounts[1].currency, "BTC");
  EXPECT_EQ(accounts[0].openingCents, 999999999999);
}

// The rows cover three kinds of refusal: text that is no plain number, more decimals than the
// currency keeps (0.125 has three, CNY two), and a number that reads but is out of range. Each
// goes through the form for the open book and through the draft form, so the two can't drift
// apart.
TEST_F(AccountFormsTest, AnOpeningBalanceThatDoesNotReadIsRefusedWithItsReasonNotStoredAsAnotherNumber) {
  const struct {
    const char* opening;
    const char* notice;
  } cases[] = {
      {"1e999", "Can't read this number: use digits with one decimal point or comma"},
      {"5/0", "Can't read this number: use digits with one decimal point or comma"},
      {"0.125", "CNY keeps at most 2 decimal places"},
      {"99999999999999", "This number is too large"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(saveNew(AccountType::cash, "Wallet", "", row.opening), row.notice) << row.opening;
    NewAccountForm drafting;
    // Options that are not empty are what puts the form in draft mode. There are no other drafts
    // here, so the name can't be the cause of the refusal.
    drafting.setProperty("draftOptions", accountDraftOptionsMap("CNY", {}, -1));
    QSignalSpy refused(&drafting, &NewAccountForm::refused);
    EXPECT_TRUE(drafting.saveDraft("Wallet", row.opening, "CNY", "", "").isEmpty()) << "the wizard's form too";
    ASSERT_EQ(refused.size(), 1);
    // The second argument is the reason, which shows that the opening balance was refused and not
    // some other field.
    EXPECT_EQ(refused.front().value(1).toString(), "opening");
  }
  // The same text is judged by its currency: 0.125 is refused in CNY and reads in BTC. The notice
  // follows the form's own `localeName`.
  NewAccountForm form;
  form.setProperty("localeName", "ru");
  EXPECT_EQ(form.openingFault("0.125", "CNY"), QString::fromUtf8("В CNY не больше 2 знаков после запятой"));
  EXPECT_EQ(form.openingFault("0.125", "BTC"), "");
  EXPECT_EQ(form.openingFault("", "CNY"), "") << "an empty field is a zero balance";
}

TEST_F(AccountFormsTest, AMemberWhoDoesNotManageTheBookIsToldSo) {
  const std::string id = addStored(AccountType::cash, "Wallet");
  // The right is taken away only after the account is stored, so there is something to rename and
  // delete. The macro is needed because a failed ASSERT inside a helper ends only that helper.
  ASSERT_NO_FATAL_FAILURE(loseManageRight());
  EXPECT_EQ(saveNew(AccountType::cash, "Purse"), "No permission");
  AccountEditor editor;
  editor.setAccountId(QString::fromStdString(id));
  QSignalSpy refused(&editor, &AccountEditor::refused);
  EXPECT_FALSE(editor.save("Renamed", "CNY", true, "coins"));
  EXPECT_FALSE(editor.mayDelete());
  // Two refusals, one from `save` and one from `mayDelete`: the right is checked before the user
  // is asked to confirm a delete.
  ASSERT_EQ(refused.size(), 2);
  EXPECT_EQ(refused[0].front().toString(), "No permission");
  EXPECT_EQ(refused[1].front().toString(), "No permission");
  ASSERT_EQ(s().bookAccounts(bookId).size(), 1u);
  EXPECT_EQ(s().bookAccounts(bookId).front().name, "Wallet");
}

// "Card" belongs to the same merchant as the edited account and "Loan" to another one, so the same
// rename is refused for the first and allowed for the second. The edited account has to be left
// out of the comparison, or saving it under an unchanged name would fail.
TEST_F(AccountFormsTest, TheEditorRefusesAnEmptyNameAndADuplicateButKeepsItsOwn) {
  const std::string shop = merchant("Shop");
  const std::string other = merchant("Other");
  addStored(AccountType::liability, "Card", shop);
  addStored(AccountType::liability, "Loan", other);
  const std::string id = addStored(AccountType::liability, "Debt", shop);
  AccountEditor editor;
  editor.setAccountId(QString::fromStdString(id));
  QSignalSpy refused(&editor, &AccountEditor::refused);
  EXPECT_FALSE(editor.save("  ", "CNY", false, "coins"));
  EXPECT_FALSE(editor.save("Card", "CNY", false, "coins"));
  ASSERT_EQ(refused.size(), 2);
  EXPECT_EQ(refused[0].front().toString(), "Enter an account name");
  EXPECT_EQ(refused[1].front().toString(), "This merchant or customer already has an account with that name");
  EXPECT_TRUE(editor.save("Debt", "CNY", true, "coins")) << "its own name is no duplicate";
  EXPECT_TRUE(editor.save("Loan", "CNY", true, "coins")) << "another merchant's name is free";
  EXPECT_EQ(s().account(id)->name, "Loan");
  EXPECT_TRUE(s().account(id)->hidden);
}

// Entries lock the currency unless it has a twin: CNY has none, while USD and USDT may switch to
// each other. An unlocked row alone does not tell a twin from a free choice, so the note is
// checked too; it names the account's own currency first and is empty for the account without
// entries.
TEST_F(AccountFormsTest, TheCurrencyOfAnAccountWithEntriesIsLockedOrSwitchesToItsTwin) {
  const std::string cny = addStored(AccountType::cash, "Cash");
  const std::string usd = addStored(AccountType::debit, "Dollars", std::nullopt, "USD");
  const std::string usdt = addStored(AccountType::virtual_, "Tether", std::nullopt, "USDT");
  const std::string fresh = addStored(AccountType::debit, "Fresh");
  addTx(cny, 1);
  addTx(usd, 1);
  addTx(usdt, 1);
  const struct {
    std::string id;
    bool locked;
    const char* note;
  } cases[] = {
      {cny, true, "This account has transactions, so the currency can't be changed."},
      {usd, false, "This account has transactions. It can only switch between USD / USDT."},
      {usdt, false, "This account has transactions. It can only switch between USDT / USD."},
      {fresh, false, ""},
  };
  for (const auto& row : cases) {
    AccountEditor editor;
    editor.setAccountId(QString::fromStdString(row.id));
    EXPECT_EQ(editor.currencyLocked(), row.locked) << row.id;
    EXPECT_EQ(editor.currencyNote(), row.note) << row.id;
  }
}

// The first account has three transactions, one pending document and one voided. The notice counts
// 3 and 1, so voided documents are left out of it, and the second account, with nothing but a
// voided one, can be deleted.
TEST_F(AccountFormsTest, AnAccountInUseIsNotDeletedAndSaysWhatUsesIt) {
  const std::string used = addStored(AccountType::cash, "Used");
  const std::string voided = addStored(AccountType::cash, "Voided");
  addTx(used, 3);
  addDoc(used, BookDocStatus::pending);
  addDoc(used, BookDocStatus::voided);
  addDoc(voided, BookDocStatus::voided);
  AccountEditor editor;
  editor.setAccountId(QString::fromStdString(used));
  QSignalSpy refused(&editor, &AccountEditor::refused);
  EXPECT_FALSE(editor.mayDelete()) << "no question is asked";
  ASSERT_EQ(refused.size(), 1);
  EXPECT_EQ(refused[0].front().toString(),
            "This account has 3 transactions and 1 non-voided documents and cannot be deleted.");

  // A second editor with its own spy keeps its refusals apart from those of the first.
  AccountEditor other;
  other.setAccountId(QString::fromStdString(voided));
  QSignalSpy otherRefused(&other, &AccountEditor::refused);
  EXPECT_TRUE(other.mayDelete()) << "voided documents do not hold it";
  EXPECT_TRUE(other.remove());
  EXPECT_FALSE(other.remove()) << "gone meanwhile";
  // One refusal over three calls: `mayDelete` and the first `remove` passed silently, and only the
  // repeated `remove` was refused.
  ASSERT_EQ(otherRefused.size(), 1);
  EXPECT_EQ(otherRefused[0].front().toString(), "The account state has changed. Refresh and try again.");
}

}  // namespace
}  // namespace voma::tests
