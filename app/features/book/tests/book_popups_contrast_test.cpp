// The dialogs and sheets of the book's settings pages, each opened as the user
// opens it from the book's settings, show text that stands out from its ground in
// the light and the dark theme.
#include "features/shell/tests/popup_contrast_fixture.h"

namespace voma::tests {
namespace {

// Opens the popups of the book's settings pages one after another and passes each to the inherited
// checkAll as a name with the steps that open it, followed by the steps that reach its page. SetUp
// seeds a category with a child and a merchant, so that there are rows to tap and swipe. Findings
// gather in the inherited faults, which each test reads once at its end, after one or two checkAll
// calls.
class BookPopupsContrastTest : public PopupContrastFixture {
 protected:
  void SetUp() override {
    PopupContrastFixture::SetUp();
    Category group;
    group.id = "c-daily";
    group.bookId = bookId;
    group.name = "Daily";
    group.type = TxType::expense;
    group.isParent = true;
    // The copy carries over the book and the expense type, so only what differs is set; isParent
    // has to be cleared, or the child would count as a group too.
    Category child = group;
    child.id = "c-dining";
    child.name = "Dining";
    child.isParent = false;
    child.parentId = group.id;
    s().categories.push_back(group);
    s().categories.push_back(child);
    // Both categories went straight into the state's list, so the state has to be told that its
    // ids are stale.
    s().markIdsStale();
    // The id is kept because the merchant's row is named after it.
    merchantId = s().setup().addMerchant("Florist", "shop")->id;
  }
  std::string merchantId;
};

TEST_F(BookPopupsContrastTest, TheSettingsPageAndItsCover) {
  ASSERT_NO_FATAL_FAILURE(checkAll({{"bookCoverMenu", [&] { clickNamed("settingsCover"); }}},
                                   [&] { openBookSettings(); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(BookPopupsContrastTest, TheCategoriesPage) {
  // One row gives both popups: a tap opens the editor, a swipe towards its start the delete
  // question.
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"categoryEditor", [&] { clickNamed("child_c-dining"); }},
          {"deleteCategoryDialog", [&] { swipeLeft(find(QStringLiteral("child_c-dining"))); }},
      },
      [&] {
        openTile("category", "categoriesPage");
        clickNamed("manageCategories");
      }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(BookPopupsContrastTest, TheMerchantsPage) {
  const QString row = QString::fromStdString("merchantRow_" + merchantId);
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"merchantDialog", [&] { click(find(row)); }},
          {"merchantDeleteQuestion", [&] { swipeLeft(find(row)); }},
      },
      [&] { openTile("merchants", "merchantsPage"); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(BookPopupsContrastTest, TheBaseCurrencyAndTheRatesPages) {
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"rateDialog", [&] { click(find(QStringLiteral("currencyRateButton"))); }},
      },
      [&] { openTile("baseCurrency", "currencyPickPage"); }));
  // These two popups sit one page deeper, behind currencyRateAction, so they need a run with its
  // own way in.
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"fxModeSheet", [&] { clickNamed("fxModeCard"); }},
          {"fxKeyDialog", [&] { clickNamed("fxProviderCard"); }},
      },
      [&] {
        openTile("baseCurrency", "currencyPickPage");
        openBy("currencyRateAction", "fxPage");
      }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(BookPopupsContrastTest, TheStepEditorOfTheLedgerSettings) {
  auto editCollect = [&] {
    clickNamed("editRoute_collect");
    ASSERT_TRUE(popupOpen(QStringLiteral("stepEditor")));
  };
  // Leaves the new step without people, which is what the warning below depends on: saving a route
  // whose steps all had people would not bring it up.
  auto addUnsetStep = [&] {
    editCollect();
    clickNamed("addStep");
    ASSERT_TRUE(popupOpen(QStringLiteral("stepChoice")));
    clickNamed("stepChoice_2");
  };
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"stepEditor", editCollect},
          {"stepChoice",
           [&] {
             editCollect();
             clickNamed("addStep");
           }},
          {"unsetStepsWarning",
           [&] {
             addUnsetStep();
             clickNamed("saveSteps");
           }},
          {"stepPeoplePicker",
           [&] {
             addUnsetStep();
             clickNamed("stepPeople");
           }},
      },
      [&] { openTile("ledger", "documentSettingsPage"); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(BookPopupsContrastTest, TheHomeCardsAndTheExportPages) {
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"addSheet", [&] { clickNamed("addCard"); }},
          {"periodPicker", [&] { clickNamed("choosePeriods"); }},
      },
      [&] { openTile("home", "settingsCards"); }));
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"exportPresetSheet", [&] { clickNamed("exportRange"); }},
          {"exportRangePicker",
           [&] {
             // The range picker has no button of its own on the page: the preset sheet opens
             // first, and one of its choices leads on.
             clickNamed("exportRange");
             clickNamed("choice-3");
           }},
      },
      [&] { openTile("exportLedger", "bookExportPage"); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
}  // namespace voma::tests
