// The create-book wizard's rules on its view model: what follows the scene and
// the language until the user chooses, the drafts of each scene, the steps, and
// the one book made from the resolved draft.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/book/create_book_wizard.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"

namespace voma::tests {
namespace {

// Runs CreateBookWizard without a window. The fixture gives it callbacks for the names in use, the
// saved clouds and the making of a book, and the tests then make the calls a page would make:
// choose a scene, type, edit drafts, and go on with nextFrom. Whatever the wizard hands over on
// the last step lands in made, while three flags let that step be refused, throw, or meet a name
// that has just arrived. Each test opens in a language first, because the presets are made in it.
SavedCloud cloud(const char* id, const char* url, const char* token) {
  SavedCloud c;
  c.id = id;
  c.name = id;
  c.url = url;
  c.pin = "sha256/pin";
  c.token = token;
  return c;
}

class CreateBookWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callbacks return the fixture's current values, so a test can change bookNames or clouds
    // after SetUp and the wizard sees it on its next call. The last one never suspends, which is
    // why made and the signals can be read straight after nextFrom(4), with no event loop.
    wizard.setWorld({[this] { return bookNames; }, [this] { return clouds; },
                     [this](NewBookOptions options) -> QCoro::Task<bool> {
                       // The name is in the list before the refusal is returned, so a wizard that
                       // reads the names again can tell this case from a plain refusal.
                       if (sameNameArrives) bookNames.push_back(options.name);
                       if (refuse || sameNameArrives) co_return false;
                       // Thrown inside the coroutine, so it is carried by the task and comes out
                       // where the wizard awaits it.
                       if (fail) throw std::runtime_error("disk full");
                       made.push_back(std::move(options));
                       co_return true;
                     }});
    // A fixed stamp makes the draft ids predictable: the first one is "wizard-7-0".
    wizard.setIdStamp(7);
  }
  // The page opens in a language; the presets are made in it.
  void open(const char* language = "en") { wizard.setLanguage(QString::fromLatin1(language)); }
  // Forward through every step to the place step.
  void toPlace() {
    // nextFrom does nothing when a step is not ready, so the assertion below is what shows that
    // all four moves took place.
    for (int step = 0; step < 4; ++step) wizard.nextFrom(step);
    ASSERT_EQ(wizard.step(), 4);
  }
  // A new level-2 category named in the editor and saved there.
  void addChild(const QString& parentId, const char* name) {
    // The draft is only a map; the wizard's list changes when putChild gets it back.
    QVariantMap draft = wizard.childDraft(parentId);
    draft.insert("name", QString::fromUtf8(name));
    wizard.putChild(draft);
  }

  std::vector<std::string> bookNames;
  std::vector<SavedCloud> clouds;
  // Filled on success only, so an empty list means that no book was made.
  std::vector<NewBookOptions> made;
  bool refuse = false;  // the state makes nothing
  bool fail = false;    // the state throws
  bool sameNameArrives = false;  // a book of that name came in just before: the state refuses
  // Declared last and so destroyed first, while the members its callbacks read still exist.
  CreateBookWizard wizard;
};

TEST_F(CreateBookWizardTest, TheNameFollowsTheSceneUntilTheUserTypes) {
  open();
  EXPECT_EQ(wizard.name(), "Everyday");
  wizard.selectScene("business");
  EXPECT_EQ(wizard.name(), "Business");
  wizard.selectScene("custom");
  EXPECT_EQ(wizard.name(), "Custom");
  // Without this call, going back to the daily scene would bring "Everyday" back. It is the act of
  // typing that stops the following, not a difference in the text.
  wizard.typeName("");
  wizard.selectScene("daily");
  EXPECT_EQ(wizard.name(), "") << "a keystroke that empties the field still stops the following";
}

// The frame may apply the chosen language after the page opened: what the user
// has not touched follows it.
TEST_F(CreateBookWizardTest, UntouchedPresetsAndNameFollowALanguageChange) {
  open("ru");
  open("en");
  EXPECT_EQ(wizard.name(), "Everyday");
  EXPECT_EQ(wizard.drafts().accounts.at(0).name, "Cash");
  // One removal is enough to count as an edit: the four presets become three, and the language
  // change below must neither translate them nor bring the fourth back.
  wizard.removeAccount(1);
  open("zh");
  EXPECT_EQ(wizard.drafts().accounts.at(0).name, "Cash") << "edited drafts stay as the user left them";
  EXPECT_EQ(wizard.drafts().accounts.size(), 3u);
}

TEST_F(CreateBookWizardTest, TheBaseCurrencyFollowsTheLanguageUntilOneIsPicked) {
  open();
  // English comes last on purpose of the check after the loop: USD is then the base currency that
  // the refused BTC must leave in place.
  const struct {
    const char* language;
    const char* currency;
  } cases[] = {{"ru", "RUB"}, {"zh", "CNY"}, {"en", "USD"}};
  for (const auto& c : cases) {
    wizard.setLanguage(c.language);
    EXPECT_EQ(wizard.baseCurrency(), c.currency) << c.language;
  }
  wizard.pickCurrency("BTC");
  EXPECT_EQ(wizard.baseCurrency(), "USD") << "a crypto currency is never a base currency";
  wizard.pickCurrency("EUR");
  wizard.setLanguage("ru");
  EXPECT_EQ(wizard.baseCurrency(), "EUR") << "a picked currency stays";
}

TEST_F(CreateBookWizardTest, EachSceneKeepsItsDraftsAndOnlyTheCurrentOnesAreMade) {
  open();
  const QString firstParent = wizard.expenseParents().value(0).toMap().value("id").toString();
  wizard.removeCategory(firstParent);
  wizard.removeAccount(0);
  // A copy, so later scene changes and edits in the wizard cannot alter what is compared below.
  const auto everyday = wizard.drafts();
  wizard.selectScene("business");
  EXPECT_NE(wizard.drafts().categories, everyday.categories);
  wizard.selectScene("daily");
  EXPECT_EQ(wizard.drafts().categories, everyday.categories) << "the edits are found as they were left";
  EXPECT_EQ(wizard.drafts().accounts, everyday.accounts);
  // Removing the level-1 category must take its children too; a child left behind would point at a
  // parent that is no longer there.
  for (const Category& each : everyday.categories) EXPECT_NE(each.parentId, firstParent.toStdString());
  ASSERT_NO_FATAL_FAILURE(toPlace());
  wizard.nextFrom(4);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].categories, everyday.categories);
  // Four presets less the one removed; nothing of the business scene is handed over.
  EXPECT_EQ(made[0].accounts.size(), 3u);
}

TEST_F(CreateBookWizardTest, CustomNeedsAnExpenseAndAnIncomePairBeforeItMovesOn) {
  open();
  wizard.selectScene("custom");
  // The custom scene has a default name too, so the first two steps let it through and the
  // category step is the first to hold it.
  wizard.nextFrom(0);
  wizard.nextFrom(1);
  ASSERT_EQ(wizard.step(), 2);
  // The hint names one missing pair at a time: expense first, income once an expense pair exists,
  // and nothing when both do.
  EXPECT_TRUE(wizard.hint().contains("expense"));
  wizard.addParent("expense", "  Home  ");
  const QString home = wizard.expenseParents().value(0).toMap().value("id").toString();
  // The stamp from SetUp followed by a running number that starts at 0.
  EXPECT_EQ(home, "wizard-7-0");
  wizard.nextFrom(2);
  EXPECT_EQ(wizard.step(), 2) << "a level-1 category alone does not count";
  addChild(home, "Rent");
  EXPECT_TRUE(wizard.hint().contains("income"));
  wizard.addParent("income", "Work");
  addChild(wizard.incomeParents().value(0).toMap().value("id").toString(), "Salary");
  EXPECT_EQ(wizard.hint(), "");
  wizard.nextFrom(2);
  ASSERT_EQ(wizard.step(), 3);
  EXPECT_FALSE(wizard.ready(3)) << "custom starts with no account";
  // Index -1 adds a new account; this one is enough to make the step ready.
  wizard.putAccount(-1, QVariantMap{{"type", "cash"}, {"name", "Wallet"}, {"currency", "USD"}});
  wizard.nextFrom(3);
  EXPECT_EQ(wizard.step(), 4);
  wizard.removeCategory(home);
  EXPECT_TRUE(wizard.expenseParents().isEmpty()) << "a level-1 category takes its level-2 ones with it";
}

TEST_F(CreateBookWizardTest, ALevel2CategoryIsEditedAsADraftAndReplacedInPlace) {
  open();
  wizard.selectScene("custom");
  wizard.addParent("expense", "Home");
  wizard.addParent("income", "Work");
  const QString home = wizard.expenseParents().value(0).toMap().value("id").toString();
  const QString work = wizard.incomeParents().value(0).toMap().value("id").toString();

  const QVariantMap cancelled = wizard.childDraft(home);
  EXPECT_EQ(cancelled.value("icon"), "other");
  // Read as a 64-bit number because the colour, with its top byte ff, is larger than a signed
  // 32-bit int can hold.
  EXPECT_EQ(cancelled.value("color").toLongLong(), 0xffc45c4a);
  EXPECT_EQ(wizard.childDraft(work).value("color").toLongLong(), 0xff1f8a5b);
  EXPECT_EQ(wizard.childDraft(work).value("type"), 1) << "income drafts open the editor on income";
  addChild(home, "Rent");
  addChild(home, "Power");
  // Asks the model again on each call; a list kept from before would not show what putChild
  // changed.
  const auto children = [&] { return wizard.expenseParents().value(0).toMap().value("children").toList(); };
  ASSERT_EQ(children().size(), 2) << "a cancelled draft leaves no trace";
  EXPECT_NE(children()[0].toMap().value("id"), cancelled.value("id")) << "its number stays used";

  // With a child's id as the second argument the draft is filled from that child and keeps its id,
  // which is how putChild knows to replace and not to add.
  QVariantMap rent = wizard.childDraft(home, children()[0].toMap().value("id").toString());
  EXPECT_EQ(rent.value("name"), "Rent");
  rent.insert("name", "Housing");
  rent.insert("icon", "home");
  wizard.putChild(rent);
  ASSERT_EQ(children().size(), 2);
  EXPECT_EQ(children()[0].toMap().value("name"), "Housing") << "replaced at its place";
  EXPECT_EQ(children()[0].toMap().value("icon"), "home");

  // Same id, other parent: putChild must ignore it as a whole, so the child neither leaves Home
  // nor shows up under Work.
  QVariantMap moved = rent;
  moved.insert("parentId", work);
  wizard.putChild(moved);
  EXPECT_EQ(children().size(), 2) << "a draft cannot move to another parent";
  EXPECT_TRUE(wizard.incomeParents().value(0).toMap().value("children").toList().isEmpty());
  EXPECT_TRUE(wizard.childDraft("no-such-parent").isEmpty());
}

TEST_F(CreateBookWizardTest, NextPressedTwiceMovesOneStep) {
  open();
  wizard.nextFrom(0);
  // nextFrom is told which step the press belongs to. The wizard is on step 1 by now, so a second
  // press for step 0 no longer matches and is dropped.
  wizard.nextFrom(0);
  EXPECT_EQ(wizard.step(), 1);
  // False means that the wizard went back a step by itself; true tells the page that there is no
  // step left to go back to.
  EXPECT_FALSE(wizard.back());
  EXPECT_EQ(wizard.step(), 0);
  EXPECT_TRUE(wizard.back()) << "back on the first step closes the page";
}

TEST_F(CreateBookWizardTest, NamesAreCheckedAsTypedAndCutWhenSettled) {
  open();
  bookNames = {"Book"};
  // Names are compared without outer spaces but with case, so " Book " is taken and "book" is
  // free. A Chinese character counts as two units: 15 of them make 30, and the 10 that are kept
  // make 20.
  const struct {
    const char* typed;
    bool taken;
    const char* settled;
  } cases[] = {
      {" Book ", true, "Book"},
      {"book", false, "book"},
      {"我们家的日常开销和旅行账本好的", false, "我们家的日常开销和旅"},  // 30 units cut to 20
      {"   ", false, ""},
  };
  for (const auto& c : cases) {
    wizard.typeName(QString::fromUtf8(c.typed));
    EXPECT_EQ(wizard.nameTaken(), c.taken) << c.typed;
    // Each case starts on step 0, as the loop at the end goes all the way back. Leaving step 1 is
    // what settles the name, even when the wizard then stays there.
    wizard.nextFrom(0);
    wizard.nextFrom(1);
    EXPECT_EQ(wizard.name().toStdString(), c.settled) << c.typed;
    // A taken name or one that settles to nothing holds the wizard on step 1; any other reaches
    // step 2. The test on the first character is true for an empty string.
    EXPECT_EQ(wizard.step(), c.taken || !*c.settled ? 1 : 2) << c.typed;
    while (wizard.step() > 0) wizard.back();
  }
}

TEST_F(CreateBookWizardTest, AddBookGetsTheResolvedDraftsOnce) {
  // The first cloud's token is a single space, which counts as no token, so only the second is
  // offered.
  clouds = {cloud("no-token", "https://a.example:8443", " "), cloud("home", "https://home.example:8443", "tok")};
  open("ru");
  wizard.putAccount(-1, QVariantMap{{"type", "credit"}, {"name", "Visa"}, {"currency", "RUB"}});  // an account of its own keeps its currency
  wizard.pickCurrency("EUR");
  wizard.setProperty("coverPath", "/covers/cropped.jpg");
  ASSERT_NO_FATAL_FAILURE(toPlace());
  const QVariantList offered = wizard.clouds();
  ASSERT_EQ(offered.size(), 1) << "only clouds with a creation token are offered";
  EXPECT_EQ(offered[0].toMap().value("id"), "home");
  wizard.chooseCloud("home");
  QSignalSpy created(&wizard, &CreateBookWizard::created);
  wizard.nextFrom(4);
  // The second press must not make a second book. creating stays true after a success, so the
  // wizard remains closed to changes until the page goes.
  wizard.nextFrom(4);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(wizard.creating());
  EXPECT_EQ(created.count(), 1);
  const NewBookOptions& options = made[0];
  EXPECT_EQ(options.name, "Повседневная");
  EXPECT_EQ(options.baseCurrency, "EUR");
  ASSERT_EQ(options.accounts.size(), 5u);
  EXPECT_EQ(options.accounts[0].name, "Наличные");
  // The presets take the currency picked after they were made. The Visa account, added as the
  // fifth and so at index 4, keeps its own RUB.
  EXPECT_EQ(options.accounts[0].currency, "EUR");
  EXPECT_FALSE(options.accounts[0].followsBook);
  EXPECT_EQ(options.accounts[4].currency, "RUB");
  // The chosen cloud makes the book private and supplies its address, creation token and pin; with
  // no cloud chosen the mode is local.
  EXPECT_EQ(options.mode, BookMode::private_);
  EXPECT_EQ(options.serverUrl, "https://home.example:8443");
  EXPECT_EQ(options.serverKey, "tok");
  EXPECT_EQ(options.tlsPin, "sha256/pin");
  EXPECT_EQ(options.coverImagePath, "/covers/cropped.jpg");
  wizard.selectScene("custom");
  EXPECT_EQ(wizard.scene(), "daily") << "nothing changes once creating";
}

TEST_F(CreateBookWizardTest, ACloudThatCannotHoldTheBookIsToldAndNoLocalBookIsMade) {
  open();
  // It has a token, so it can be chosen, but its address is not one a book can be kept on. That
  // comes out only on the last step.
  clouds = {cloud("bad", "ftp://nowhere", "tok")};
  ASSERT_NO_FATAL_FAILURE(toPlace());
  wizard.chooseCloud("bad");
  QSignalSpy failed(&wizard, &CreateBookWizard::failed);
  wizard.nextFrom(4);
  // The state would have accepted a book here, so an empty list shows that the wizard stopped
  // before asking and did not fall back to a local one.
  EXPECT_TRUE(made.empty());
  ASSERT_EQ(failed.count(), 1);
  EXPECT_FALSE(failed[0][0].toString().isEmpty());
  EXPECT_FALSE(wizard.creating()) << "another place can still be chosen";
  // An empty id takes the choice back to this device, and the same wizard can go on.
  wizard.chooseCloud("");
  wizard.nextFrom(4);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].mode, BookMode::local);
}

TEST_F(CreateBookWizardTest, ABookThatIsNotMadeIsToldAndWhatWasTypedStays) {
  open("ru");
  wizard.typeName("Дача");
  ASSERT_NO_FATAL_FAILURE(toPlace());
  wizard.removeAccount(1);
  // Counted after the removal, so a failure that restored the presets would be noticed.
  const std::size_t accounts = wizard.drafts().accounts.size();
  QSignalSpy created(&wizard, &CreateBookWizard::created);
  QSignalSpy failed(&wizard, &CreateBookWizard::failed);
  // Refused by the state, then thrown by it: each time the same step, told why.
  const struct {
    bool refuse;
    bool fail;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& row : cases) {
    refuse = row.refuse;
    fail = row.fail;
    // Cleared for each row, so the count of one belongs to this attempt alone.
    failed.clear();
    wizard.nextFrom(4);
    ASSERT_EQ(failed.size(), 1) << row.fail;
    EXPECT_EQ(failed[0][0].toString(),
              QString::fromUtf8("Не удалось создать книгу. Всё введённое сохранено: попробуйте ещё раз."));
    EXPECT_TRUE(created.isEmpty()) << "the page stays open";
    EXPECT_FALSE(wizard.creating()) << "the user can try again";
    EXPECT_EQ(wizard.step(), 4);
    EXPECT_EQ(wizard.name(), QString::fromUtf8("Дача"));
    EXPECT_EQ(wizard.drafts().accounts.size(), accounts) << "as edited";
  }
  // The third attempt uses the same wizard with nothing typed again, which shows that the two
  // failures left it able to finish.
  refuse = false;
  fail = false;
  wizard.nextFrom(4);
  EXPECT_EQ(created.size(), 1);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].name, "Дача");
  EXPECT_EQ(made[0].accounts.size(), accounts);
}

// A ledger of the same name made on this device, or arrived by sync, after the
// name step: the last step says so instead of doing nothing.
TEST_F(CreateBookWizardTest, ANameTakenSinceTheNameStepIsToldAtTheLastStep) {
  open();
  ASSERT_NO_FATAL_FAILURE(toPlace());
  // The name was free when step 1 was passed and is taken now. The callback would succeed here, so
  // the empty made below shows that the wizard checks the names again before it asks for a book.
  bookNames = {"Everyday"};
  QSignalSpy failed(&wizard, &CreateBookWizard::failed);
  wizard.nextFrom(4);
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed[0][0].toString(), "This device already has a ledger with this name");
  EXPECT_TRUE(made.empty());
  bookNames = {};
  // Here the list is empty when the wizard looks, and the name arrives during the making. The
  // refusal must be told as a taken name and not with the general message.
  sameNameArrives = true;
  wizard.nextFrom(4);
  ASSERT_EQ(failed.count(), 2);
  EXPECT_EQ(failed[1][0].toString(), "This device already has a ledger with this name");
  EXPECT_FALSE(wizard.creating());
}

}  // namespace
}  // namespace voma::tests
