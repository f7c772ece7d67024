// The merchants page: pinyin search, the merchant added last first, deleting from
// the dialog at once and by a swipe that asks, and saves the state turns down.
#include "features/book/merchants_model.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// Drives the merchants page through its QML items and checks both what the list shows and what the
// state holds. Tests that need merchants store them before the page opens, then click items found
// by object name. What is shown is read from the model's rows and what is stored from merchantsOf;
// the two are kept apart because a merchant added on the page is listed first but stored last.
class MerchantsPageTest : public BookPageFixture {
 protected:
  // A fatal assertion only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to end the test as well.
  void openPage() {
    ASSERT_NO_FATAL_FAILURE(show());
    openBookPage(QStringLiteral("MerchantsPage.qml"));
    ASSERT_TRUE(find("merchantsPage"));
  }
  std::string addStored(const char* name, const char* icon = "shop") {
    // The result is dereferenced at once, so call this only where the add succeeds; the refusal
    // test stores its merchant before the right is taken away.
    return s().setup().addMerchant(name, icon)->id;
  }
  MerchantsModel* model() { return view.rootObject()->findChild<MerchantsModel*>(QStringLiteral("merchantsModel")); }
  // Keeps the order of the model's rows, so a comparison checks the sorting as well as the filter.
  std::vector<QString> listed() {
    std::vector<QString> names;
    for (const QVariant& row : model()->rows()) names.push_back(row.toMap().value("name").toString());
    return names;
  }
  std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const Merchant& each : s().merchantsOf(bookId)) names.push_back(each.name);
    return names;
  }
  QQuickItem* rowOf(const std::string& id) { return find(QString::fromStdString("merchantRow_" + id)); }
  // Types text that holds characters beyond Latin-1, as an input method commits it.
  void commit(const QString& text) {
    // The field is there once the search button has been clicked, so open the search before
    // calling this.
    QQuickItem* field = find("merchantsSearch");
    ASSERT_TRUE(field);
    field->setProperty("text", text);
    settle(50);
  }
};

struct SearchCase {
  const char* query;
  std::vector<const char*> names;
};

TEST_F(MerchantsPageTest, ChineseNamesAreFoundByPinyinAndInitials) {
  addStored("星巴克");
  addStored("麦当劳");
  addStored("Costco");
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(find("merchantsSearchButton"));
  ASSERT_TRUE(find("merchantsSearch"));
  // Covers initials (xbk for xing ba ke), the start of the full pinyin (maidang), a padded query
  // in the wrong case, and a character from the middle of a name.
  const SearchCase cases[] = {
      {"xbk", {"星巴克"}},
      {"maidang", {"麦当劳"}},
      {" COST ", {"Costco"}},
      {"巴", {"星巴克"}},
      {"", {"星巴克", "麦当劳", "Costco"}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.query);
    // Setting the text replaces the former query, so the cases can share one open search.
    ASSERT_NO_FATAL_FAILURE(commit(QString::fromUtf8(c.query)));
    std::vector<QString> expected;
    for (const char* name : c.names) expected.push_back(QString::fromUtf8(name));
    EXPECT_EQ(listed(), expected);
  }
  // A search without a match has its own text, different from the one for a book without
  // merchants.
  ASSERT_NO_FATAL_FAILURE(commit(QStringLiteral("zzz")));
  EXPECT_EQ(find("merchantsEmpty")->property("text").toString(), QStringLiteral("No matching merchants."));
}

TEST_F(MerchantsPageTest, WithoutMerchantsThereIsNothingToSearch) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_EQ(find("merchantsEmpty")->property("text").toString(), QStringLiteral("No merchants or customers yet"));
  EXPECT_FALSE(findVisibleIn(view.contentItem(), "merchantsSearchButton"));
}

TEST_F(MerchantsPageTest, AMerchantAddedWhileSearchingComesFirstWithTheSearchClosed) {
  addStored("Bakery");
  addStored("Cafe");
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(find("merchantsSearchButton"));
  // This query would hide a merchant named "Zoo shop", so the new one can only be listed if saving
  // also ends the search.
  ASSERT_NO_FATAL_FAILURE(commit(QStringLiteral("caf")));
  click(find("addMerchant"));
  ASSERT_TRUE(popupOpen("merchantDialog"));
  type(find("merchantNameField"), QStringLiteral("  Zoo shop "));
  click(find("merchantIcon_coffee"));
  click(find("saveMerchant"));
  EXPECT_FALSE(isPopupOpen(view, "merchantDialog"));
  // The name is trimmed, and the first place comes from being new: by alphabet it would be last.
  EXPECT_EQ(listed(), (std::vector<QString>{"Zoo shop", "Bakery", "Cafe"}));
  EXPECT_FALSE(findVisibleIn(view.contentItem(), "merchantsSearch")) << "the search is closed";
  EXPECT_TRUE(model()->query().isEmpty());
  EXPECT_EQ(s().merchantsOf(bookId).back().icon, "coffee");
}

TEST_F(MerchantsPageTest, AnIconOutsideTheOfferedOnesIsOfferedFirstAndKept) {
  EXPECT_EQ(MerchantsModel::iconsFor("shop").size(), 26);
  // An icon outside the 26 offered is put in front of them, which makes 27; otherwise the dialog
  // could not show the merchant's present icon.
  const QStringList icons = MerchantsModel::iconsFor("eth");
  ASSERT_EQ(icons.size(), 27);
  EXPECT_EQ(icons.front(), "eth");
  const std::string id = addStored("Exchange", "eth");
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(rowOf(id));
  ASSERT_TRUE(popupOpen("merchantDialog"));
  // Counted after the dialog opens, so the comparison below covers the save alone.
  const std::size_t records = history().size();
  click(find("saveMerchant"));
  EXPECT_FALSE(isPopupOpen(view, "merchantDialog"));
  EXPECT_EQ(s().merchantsOf(bookId).front().icon, "eth");
  EXPECT_EQ(history().size(), records) << "saving the same name and icon changes nothing";
}

TEST_F(MerchantsPageTest, TheDialogDeletesWithoutAQuestion) {
  const std::string id = addStored("Cafe");
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(rowOf(id));
  ASSERT_TRUE(popupOpen("merchantDialog"));
  click(find("deleteMerchant"));
  EXPECT_TRUE(storedNames().empty());
  EXPECT_FALSE(isPopupOpen(view, "merchantDialog"));
  EXPECT_FALSE(isPopupOpen(view, "merchantDeleteQuestion"));
}

TEST_F(MerchantsPageTest, ASwipeAsksAndOnlyAConfirmationDeletes) {
  const std::string id = addStored("Cafe");
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(swipeLeft(rowOf(id)));
  ASSERT_TRUE(popupOpen("merchantDeleteQuestion"));
  click(answerButton("merchantDeleteQuestion", "cancelButton"));
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Cafe"});

  // The second swipe also shows that a cancelled question leaves the row able to ask again.
  ASSERT_NO_FATAL_FAILURE(swipeLeft(rowOf(id)));
  ASSERT_TRUE(popupOpen("merchantDeleteQuestion"));
  click(answerButton("merchantDeleteQuestion", "confirmButton"));
  EXPECT_TRUE(storedNames().empty());
}

TEST_F(MerchantsPageTest, AMerchantLinkedToAnAccountStays) {
  const std::string id = addStored("Bank of Cafe");
  // The third argument links the account to the merchant, and that link is what blocks the
  // deletion.
  s().setup().addAccount("CNY", std::nullopt, id, "Card", 0, AccountType::liability);
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(swipeLeft(rowOf(id)));
  EXPECT_FALSE(isPopupOpen(view, "merchantDeleteQuestion")) << "no question for what cannot go";
  const QString notice = QStringLiteral("This merchant or customer is used by an account and cannot be deleted.");
  EXPECT_EQ(notices(), std::vector<QString>{notice});
  // The dialog's delete button must meet the same refusal as the swipe; the dialog then stays
  // open.
  click(rowOf(id));
  click(find("deleteMerchant"));
  EXPECT_TRUE(isPopupOpen(view, "merchantDialog"));
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Bank of Cafe"});
}

TEST_F(MerchantsPageTest, ASaveRefusedAfterTheRightWentKeepsTheDialogWithAFailureNotice) {
  const std::string id = addStored("Cafe");
  ASSERT_NO_FATAL_FAILURE(openPage());
  // The right goes while the page is already open, so its controls can still be clicked and the
  // refusal has to show at the save.
  ASSERT_NO_FATAL_FAILURE(loseManageRight());
  const QString refused = QStringLiteral("Not saved: you no longer manage this book.");
  click(find("addMerchant"));
  type(find("merchantNameField"), QStringLiteral("Bakery"));
  click(find("saveMerchant"));
  EXPECT_TRUE(isPopupOpen(view, "merchantDialog"));
  EXPECT_EQ(notices(), std::vector<QString>{refused});
  click(find("cancelMerchant"));

  click(rowOf(id));
  // The name has to change for a real edit, as saving the same name and icon changes nothing.
  type(find("merchantNameField"), QStringLiteral("s"));
  click(find("saveMerchant"));
  EXPECT_TRUE(isPopupOpen(view, "merchantDialog")) << "an edit refused is no success either";
  click(find("deleteMerchant"));
  EXPECT_TRUE(isPopupOpen(view, "merchantDialog"));
  EXPECT_EQ(storedNames(), std::vector<std::string>{"Cafe"});
}

}  // namespace
}  // namespace voma::tests
