// The document settings and the step editor in the running frame: a fresh book's
// routes, a step added and saved through the warning, a save refused once the
// manage right went, and a book switched while the editor is open.
#include "features/book/document_settings_model.h"
#include "features/book/step_editor.h"
#include "features/book/tests/book_page_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"

namespace voma::tests {
namespace {

// The tests click their way through the page in a running view, then compare what the QML models
// report with what s() holds for the book. openPage comes first, because model() and editor() look
// their objects up by name under the root and give null while no such object is there. openEditor
// and answer go through the dialogs as a user would. The step editor works on rows of its own:
// they change at once, while stepIds reads the stored route, which moves only when a save goes
// through.
class DocumentSettingsTest : public BookPageFixture {
 protected:
  void openPage() {
    // A fatal assertion returns only from the function it stands in, so the tests wrap this call
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NO_FATAL_FAILURE(show());
    openBookPage(QStringLiteral("DocumentSettingsPage.qml"));
    ASSERT_TRUE(find("documentSettingsPage"));
  }
  DocumentSettingsModel* model() {
    return view.rootObject()->findChild<DocumentSettingsModel*>(QStringLiteral("documentSettingsModel"));
  }
  StepEditor* editor() { return view.rootObject()->findChild<StepEditor*>(QStringLiteral("stepEditorModel")); }
  // "Approve · Book owner" per step of a route's summary.
  std::vector<QString> summary(const char* kind) {
    // A kind that routes() does not hold gives an empty list here, not an error.
    std::vector<QString> lines;
    for (const QVariant& row : model()->routes().value(kind).toList()) {
      const QVariantMap step = row.toMap();
      lines.push_back(step.value("label").toString() + " · " + step.value("people").toString());
    }
    return lines;
  }
  std::vector<std::string> stepIds(BookDocKind kind) {
    std::vector<std::string> ids;
    for (const DocStep& step : s().setup().pipelineSteps(bookId, kind)) ids.push_back(step.id);
    return ids;
  }
  void openEditor(const char* kind) {
    // The kind is part of the button's object name: "advance" clicks editRoute_advance.
    click(find(QStringLiteral("editRoute_%1").arg(QLatin1String(kind))));
    ASSERT_TRUE(popupOpen("stepEditor"));
  }
  void answer(const char* question, const char* button) {
    click(answerButton(QLatin1String(question), button));
  }
};

TEST_F(DocumentSettingsTest, ANewBooksRoutesAreTheDefaultsHandledByTheOwner) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_FALSE(model()->corpOn());
  // The owner's tag carries the owner's own label.
  const QString owner = QStringLiteral("Book owner·") + QString::fromStdString(s().members().memberLabel(s().members().me()));
  // The order of the steps is compared too. Later tests build on these defaults: advance has an
  // approval and a cashier, collect a cashier alone.
  EXPECT_EQ(summary("advance"), (std::vector<QString>{"Approve · " + owner, "Cashier · " + owner}));
  EXPECT_EQ(summary("collect"), std::vector<QString>{"Cashier · " + owner});
  // This route is listed although corpOn() is still false.
  EXPECT_EQ(summary("payment_corp"),
            (std::vector<QString>{"Approve · " + owner, "Prepare · " + owner, "Cashier · " + owner}));
}

TEST_F(DocumentSettingsTest, TheSwitchesShowAndChangeTheStoredFlags) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  // Read before the click and compared by negation, so the test holds whichever way a new book
  // starts.
  const bool advance = s().featuresOf(bookId).advance;
  EXPECT_EQ(model()->features().value("advance").toBool(), advance);
  click(find("switch_advance"));
  EXPECT_EQ(s().featuresOf(bookId).advance, !advance);
  EXPECT_EQ(find("switch_advance")->property("value").toBool(), !advance);
  click(find("switch_payment_corp"));
  // This switch is stored apart from the featuresOf flags and has to start off for one click to
  // turn it on.
  EXPECT_TRUE(s().setup().corpPaymentOn(bookId));
}

TEST_F(DocumentSettingsTest, AnAddedStepWithoutMembersIsSavedOnlyPastTheWarning) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  click(find("openEntryApproval"));
  ASSERT_TRUE(find("entryApprovalPage"));
  settle(500);  // the page has slid in
  ASSERT_NO_FATAL_FAILURE(openEditor("expense"));
  EXPECT_FALSE(editor()->rows().front().toMap().value("canRemove").toBool()) << "the last approval stays";
  click(find("addStep"));
  // On the expense route addStep puts an approval in at once; advance and collect ask for the kind
  // of step first.
  ASSERT_EQ(editor()->rows().size(), 2);
  const QVariantMap added = editor()->rows().back().toMap();
  EXPECT_EQ(added.value("id").toString(), QStringLiteral("approve-0"));
  EXPECT_EQ(added.value("people").toString(), QStringLiteral("Members not set"));

  click(find("saveSteps"));
  // Cancelling the question keeps the added row in the editor, so the next saveSteps brings up the
  // same question again.
  ASSERT_NO_FATAL_FAILURE(answer("unsetStepsWarning", "cancelButton"));
  EXPECT_TRUE(isPopupOpen(view, "stepEditor")) << "Edit goes back to the editor";
  EXPECT_EQ(stepIds(BookDocKind::expense), std::vector<std::string>{"approve"});
  click(find("saveSteps"));
  ASSERT_NO_FATAL_FAILURE(answer("unsetStepsWarning", "confirmButton"));
  settleUntil([&] { return !isPopupOpen(view, "stepEditor"); });
  EXPECT_FALSE(isPopupOpen(view, "stepEditor"));
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(notices().empty()) << notices().front().toStdString();
  EXPECT_EQ(stepIds(BookDocKind::expense), (std::vector<std::string>{"approve", "approve-0"}));
}

TEST_F(DocumentSettingsTest, TheCollectChoiceOffersWhatIsMissing) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(openEditor("collect"));
  click(find("addStep"));
  ASSERT_TRUE(popupOpen("stepChoice"));
  // The number in a choice's name is the step type: 4 is the cashier, 3 dunning and 0 an approval.
  EXPECT_FALSE(findVisibleIn(view.contentItem(), "stepChoice_4")) << "the cashier is there already";
  click(find("stepChoice_3"));
  click(find("addStep"));
  click(find("stepChoice_0"));
  std::vector<QString> ids;
  for (const QVariant& row : editor()->rows()) ids.push_back(row.toMap().value("id").toString());
  // The number in a new id runs on across types: dunning came first and took 0, the approval took
  // 1. The rows do not keep the order of adding, since the approval goes to the front and dunning
  // stands before the cashier.
  EXPECT_EQ(ids, (std::vector<QString>{"approve-1", "dunning-0", "cashier"}));
  click(find("cancelSteps"));
  EXPECT_EQ(stepIds(BookDocKind::collect), std::vector<std::string>{"cashier"}) << "Cancel drops every change";
}

TEST_F(DocumentSettingsTest, ASaveRefusedAfterTheRightWentStaysInTheEditorWithAFailureNotice) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(openEditor("advance"));
  click(find("addStep"));
  click(find("stepChoice_2"));
  // The right goes while the editor is open with a step added, so the refusal has to come from the
  // save and not from opening the editor.
  ASSERT_NO_FATAL_FAILURE(loseManageRight());
  click(find("saveSteps"));
  ASSERT_NO_FATAL_FAILURE(answer("unsetStepsWarning", "confirmButton"));
  // The editor should stay, so there is no change to poll for; the fixed wait gives an unwanted
  // close time to happen.
  settle(300);
  EXPECT_TRUE(isPopupOpen(view, "stepEditor"));
  EXPECT_EQ(notices(), std::vector<QString>{QStringLiteral("Not saved: you no longer manage this book.")});
  EXPECT_EQ(stepIds(BookDocKind::advance), (std::vector<std::string>{"approve", "cashier"}));
}

TEST_F(DocumentSettingsTest, AFeatureSwitchRefusedShowsTheStoredFlagAgain) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(loseManageRight());
  const bool payment = s().featuresOf(bookId).payment;
  click(find("switch_payment"));
  settle(200);
  EXPECT_EQ(s().featuresOf(bookId).payment, payment);
  // The tap must not leave the switch on the other side: it shows the stored value again.
  EXPECT_EQ(find("switch_payment")->property("value").toBool(), payment);
  EXPECT_EQ(notices(), std::vector<QString>{QStringLiteral("Not saved: you no longer manage this book.")});
}

TEST_F(DocumentSettingsTest, ABookSwitchedWhileTheEditorIsOpenKeepsItsRoute) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  ASSERT_NO_FATAL_FAILURE(openEditor("advance"));
  StepEditor* open = editor();
  ASSERT_TRUE(open);
  open->add(static_cast<int>(DocStepType::approve));
  const std::string first = bookId;
  NewBookOptions options;
  options.name = "Shop";
  options.baseCurrency = "CNY";
  runToEnd(s().catalog().addBook(std::move(options)));
  // The new book is taken to be the last in the list, which is why addBook is run to its end
  // first.
  const std::string second = s().books.back().id;
  s().opening().requestBook(second);
  settleUntil([&] { return s().currentBookId == second; });
  // The editor may or may not outlive the switch, so it is looked up again instead of using the
  // old pointer. If it is still there, its save carries a third advance step, and both books must
  // still count two.
  if (StepEditor* still = editor()) still->save();
  settle(300);
  EXPECT_EQ(s().setup().pipelineSteps(first, BookDocKind::advance).size(), 2u);
  EXPECT_EQ(s().setup().pipelineSteps(second, BookDocKind::advance).size(), 2u);
}

}  // namespace
}  // namespace voma::tests
