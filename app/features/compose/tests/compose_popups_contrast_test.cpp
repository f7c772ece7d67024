// The entry sheet and the popups it opens, and those of the activity and reports
// tabs, each opened as the user opens it, show text that stands out from its
// ground in the light and the dark theme.
#include "domain/ai/ai_key_store.h"
#include "features/shell/tests/popup_contrast_fixture.h"
#include "state/user_choices.h"

namespace voma::tests {
namespace {

class ComposePopupsContrastTest : public PopupContrastFixture {
 protected:
  void SetUp() override {
    PopupContrastFixture::SetUp();
    BookFeatures features = access().features()[bookId];
    features.reimburse = true;
    access().features()[bookId] = features;
    s().setup().addAccount("CNY", std::nullopt, std::nullopt, "Cash", 0, AccountType::cash);
    const std::vector<Account> accounts = s().accountsOf(bookId);
    ASSERT_FALSE(accounts.empty());
    s().ledger().addTx(accounts[0].id, 1250, std::nullopt, Clock::now() - std::chrono::minutes(5), TxType::expense);
    txId = s().transactions.back().id;
  }
  // The entry sheet of a new entry, from the button of the window.
  void compose(int width) {
    ASSERT_NO_FATAL_FAILURE(show(width));
    ASSERT_NO_FATAL_FAILURE(clickNamed("composeButton"));
    ASSERT_TRUE(find(QStringLiteral("composePage")));
    settle(400);
  }
  // The activity tab of a narrow window.
  void openActivity() {
    ASSERT_NO_FATAL_FAILURE(show(420));
    ASSERT_NO_FATAL_FAILURE(clickNamed("nav_activity"));
    ASSERT_TRUE(find(QString::fromStdString("row-" + txId)));
    settle(400);
  }
  std::string txId;
};

TEST_F(ComposePopupsContrastTest, TheEntrySheetInItsDialogAndItsRisingSheet) {
  ASSERT_NO_FATAL_FAILURE(checkAll({{"composeDialog", [] {}}}, [&] { compose(1280); }));
  // With an amount typed, the change it makes to the book's worth shows too.
  for (const char* typeTab : {"typeTab0", "typeTab1"}) {
    ASSERT_NO_FATAL_FAILURE(checkAll({{"composeDialog",
                                       [&] {
                                         clickNamed(typeTab);
                                         for (const char c : {'1', '2'}) QTest::keyClick(&view, c);
                                         ASSERT_TRUE(find(QStringLiteral("worthChange")));
                                       }}},
                                     [&] { compose(1280); }));
  }
  ASSERT_NO_FATAL_FAILURE(checkAll({{"composeRise", [] {}}}, [&] { compose(420); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ComposePopupsContrastTest, ThePopupsOfTheEntrySheet) {
  const QString reimburse = "docTab" + QString::number(static_cast<int>(BookDocKind::reimburse));
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"pickPopup", [&] { clickNamed("accountRow"); }},
          {"newAccountSheet",
           [&] {
             clickNamed("accountRow");
             clickNamed("pickAdd");
           }},
          {"categoriesSheet",
           [&] {
             clickNamed("categoryRow");
             clickNamed("pickAdd");
           }},
          {"whenPopup",
           [&] {
             // The board beneath the sheet has a day chip of its own.
             QQuickItem* chip = findVisibleIn(find(QStringLiteral("composePage")), QStringLiteral("dateChip"));
             ASSERT_TRUE(chip);
             clickMiddle(view, chip, 400);
           }},
          {"memberPopup", [&] { clickNamed("memberChip"); }},
          {"attachSheet", [&] { clickNamed("composeAttach"); }},
          {"pasteMenu",
           [&] {
             QQuickItem* amount = find(QStringLiteral("composeAmount"));
             ASSERT_TRUE(amount);
             QTest::mouseClick(&view, Qt::RightButton, {}, amount->mapToScene(QPointF(20, amount->height() / 2)).toPoint());
           }},
          {"payeePopup",
           [&] {
             click(find(reimburse));
             clickNamed("payeeRow");
           }},
          {"payeeEditSheet",
           [&] {
             click(find(reimburse));
             clickNamed("payeeRow");
             clickNamed("addPayee");
           }},
      },
      [&] { compose(1280); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ComposePopupsContrastTest, TheActivityTabAndTheReportsTab) {
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"deleteDialog", [&] { swipeLeft(find(QString::fromStdString("row-" + txId))); }},
          {"grainSheet", [&] { clickNamed("filter-grain"); }},
          {"categorySheet", [&] { clickNamed("filter-category"); }},
      },
      [&] { openActivity(); }));
  ASSERT_NO_FATAL_FAILURE(checkAll({{"periodDialog", [&] { clickNamed("periodButton"); }}}, [&] {
    ASSERT_NO_FATAL_FAILURE(show(420));
    ASSERT_NO_FATAL_FAILURE(openBy("nav_reports", "reportsPage"));
  }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// An entry picked in the activity list of a wide window and edited from its
// details can be deleted.
TEST_F(ComposePopupsContrastTest, AnEditedEntryAndItsDeleteQuestion) {
  ASSERT_NO_FATAL_FAILURE(checkAll({{"deleteDialog", [&] { clickNamed("composeDelete"); }}}, [&] {
    ASSERT_NO_FATAL_FAILURE(show(1280));
    ASSERT_NO_FATAL_FAILURE(clickNamed("nav_activity"));
    ASSERT_NO_FATAL_FAILURE(click(find(QString::fromStdString("row-" + txId))));
    ASSERT_NO_FATAL_FAILURE(clickNamed("editTx"));
    ASSERT_TRUE(popupOpen(QStringLiteral("composeDialog")));
    settle(400);
  }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// With AI bookkeeping on, the entry button opens the AI session.
TEST_F(ComposePopupsContrastTest, TheAiSessionAndItsPopups) {
  runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk"));
  runToEnd(s().choices().markAiVendorReady(AiVendor::qwen, true));
  runToEnd(s().choices().setAiEnabled(true));
  auto openSession = [&](int width) {
    ASSERT_NO_FATAL_FAILURE(show(width));
    ASSERT_NO_FATAL_FAILURE(clickNamed("composeButton"));
    ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
    settle(400);
  };
  ASSERT_NO_FATAL_FAILURE(checkAll({{"aiSessionFrame", [] {}}}, [&] { openSession(1280); }));
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"aiAttachMenu", [&] { clickNamed("aiAttach"); }},
          {"aiPickSheet", [&] { clickNamed("aiPinAccount"); }},
          // Asked only with a draft of the service's answer or a file from the
          // system's picker open, neither of which this window has.
          {"aiCloseDialog", [&] { openDirectly("aiCloseDialog"); }},
      },
      [&] { openSession(420); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
}  // namespace voma::tests
