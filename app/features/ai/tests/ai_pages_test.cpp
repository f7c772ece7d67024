// AI bookkeeping on screen: a service set up from the Me page against the
// stand-in of the services, and a sentence typed into the session that ends as an
// entry in the ledger.
#include <QFile>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <functional>
#include <QSslCertificate>

#include "domain/ai/ai_key_store.h"
#include "domain/sync/testing/loopback_ai_vendor.h"
#include "features/ai/ai_session_model.h"
#include "features/me/tests/me_fixture.h"
#include "state/ai/ai_client_options.h"
#include "state/user_choices.h"

namespace voma::tests {
namespace {

const std::string kFixtures = VOMA_DOMAIN_FIXTURES;

// Offers two sources of answers. The vendor member is a local server, used by the tests that go
// through the service's page and the real client; AiSessionModel::useCompleter replaces the call
// itself, for tests that need only a session with a known answer. Both setUpGpt and openSession
// leave the app on a page ready for input.
class AiPagesTest : public MeFixture {
 protected:
  void SetUp() override {
    MeFixture::SetUp();
    AiClientOptions options;
    QFile cert(QString::fromStdString(kFixtures + "/loopback_cert.pem"));
    ASSERT_TRUE(cert.open(QIODevice::ReadOnly));
    // The local server presents this same certificate, so it has to be accepted as an authority or
    // the https connection would be refused.
    options.extraCaCertificates = QSslCertificate::fromData(cert.readAll());
    setAiClientOptions(options);
    // Answers below name "Wallet" as their account, which gives the drafts a real account to land
    // on.
    s().setup().addAccount("CNY", std::nullopt, std::nullopt, "Wallet", 0, AccountType::cash);
  }
  void TearDown() override {
    // The options are set outside the fixture object, so they are put back for the next test.
    setAiClientOptions({});
    MeFixture::TearDown();
  }
  void typeInto(const char* field, const QString& text) {
    QQuickItem* item = find(QString::fromLatin1(field));
    ASSERT_TRUE(item) << field;
    // Emptied first, so the typed text replaces what the field held instead of joining it.
    item->setProperty("text", QString());
    ASSERT_NO_FATAL_FAILURE(type(item, text));
  }
  QString vendorState(const char* row) {
    QQuickItem* item = find(QString::fromLatin1(row));
    return item ? item->property("value").toString() : QString();
  }
  // The GPT service set up on its page: key, endpoint, then the test.
  void setUpGpt() {
    ASSERT_NO_FATAL_FAILURE(openFromMe("openAiSettings", "aiSettingsPage"));
    // No service is active at the start, which gives later checks of active their meaning.
    EXPECT_EQ(find(QStringLiteral("aiModelRow"))->property("value").toString(), QStringLiteral("Not set"));
    ASSERT_NO_FATAL_FAILURE(openBy("aiVendor_gpt", "aiProviderPage"));
    // The field opens up only once the stored key has been read; text typed earlier would be lost.
    ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("aiKeyField"))->isEnabled(); }));
    // Has to equal the key the vendor member is constructed with.
    ASSERT_NO_FATAL_FAILURE(typeInto("aiKeyField", "sk-loop"));
    // The endpoint field lies in this section, so it is unfolded before typing.
    ASSERT_NO_FATAL_FAILURE(clickNamed("aiAdvanced"));
    ASSERT_NO_FATAL_FAILURE(typeInto("aiEndpointField", QString::fromStdString(vendor.address() + "/v1")));
    QQuickItem* endpoint = find(QStringLiteral("aiEndpointField"));
    // Emits the field's signal directly, as pressing Enter would, to have the endpoint saved.
    QMetaObject::invokeMethod(endpoint, "accepted");
    // Saving is asynchronous, and the connection test reads the endpoint from the state; starting
    // too early would send it elsewhere.
    ASSERT_TRUE(settleUntil([&] { return !s().choices().aiSettings().prefsFor(AiVendor::gpt).endpoint.empty(); }));
  }
  void test() {
    ASSERT_NO_FATAL_FAILURE(clickNamed("aiTest"));
    // AiProviderModel::test sets testing_ before its first wait, so the button being enabled again
    // marks the end of the run.
    ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("aiTest"))->isEnabled(); }));
  }
  // AI bookkeeping turned on with a ready service, and its session opened from the
  // shell in a window of that width.
  void openSession(int width) {
    // Key, readiness and the switch are written straight into the store and the state, skipping
    // the settings pages, and before the shell is shown.
    runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk"));
    runToEnd(s().choices().markAiVendorReady(AiVendor::qwen, true));
    runToEnd(s().choices().setAiEnabled(true));
    ASSERT_NO_FATAL_FAILURE(show(width));
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    // With AI bookkeeping on, the shell answers this call with the session page; the two empty
    // arguments give it nothing to start from.
    QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
    ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
    settle(300);
  }
  AiSessionModel* sessionModel() {
    // Gives null while no session page is open, which converse checks before using the model.
    QQuickItem* page = find(QStringLiteral("aiSessionPage"));
    return page ? page->findChild<AiSessionModel*>() : nullptr;
  }
  // Scene coordinates make boxes of items with different parents comparable with each other and
  // with the window.
  static QRectF sceneBox(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
  // Each sentence sent to the session is answered, once the wait has shown, with a
  // lunch of 12 to confirm; for the sessions opened from now on.
  static void answerWithALunch() {
    AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
      QTimer thinking;
      thinking.setSingleShot(true);
      // In milliseconds: long enough for the waiting bubble to enter the list and be replaced,
      // which is the rebuilding the scroll tests rely on.
      thinking.start(150);
      co_await thinking;
      // Amounts are in hundredths, so 1200 is 12.00.
      co_return std::string(R"({"items":[{"kind":"expense","amountCents":1200,"accountName":"Wallet","note":"lunch"}]})");
    });
  }
  // Sends "coffee 1", "coffee 2" … and waits for each answer's draft; then runs
  // check with the sentence.
  void converse(int sentences, const std::function<void(const QString&)>& check) {
    AiSessionModel* session = sessionModel();
    ASSERT_TRUE(session);
    for (int i = 1; i <= sentences; ++i) {
      SCOPED_TRACE(i);
      const QString said = QStringLiteral("coffee %1").arg(i);
      // Counted before sending, so the wait below does not depend on how many turns the session
      // already holds.
      const auto turnsBefore = session->turns().size();
      ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), said));
      ASSERT_NO_FATAL_FAILURE(clickNamed("aiSend"));
      // One exchange adds two turns, the sentence and its answer: from 4 turns the next one is
      // complete at 6. Waiting for sending to end as well keeps the waiting bubble from being
      // taken for the answer.
      ASSERT_TRUE(settleUntil([&] { return !session->sending() && session->turns().size() == turnsBefore + 2; }));
      // Makes sure the second turn is an answer and not another kind that would also bring the
      // count to two.
      ASSERT_EQ(session->turns().back().toMap().value("kind").toString(), QStringLiteral("reply"));
      settle(400);  // the answer's card has been laid out
      ASSERT_NO_FATAL_FAILURE(check(said));
    }
  }
  // The first visible item at or below item that matches.
  static QQuickItem* firstWhere(QQuickItem* item, const std::function<bool(QQuickItem*)>& matches) {
    // A hidden item ends the search of its whole branch. The walk is depth first, a parent before
    // its children, so "first" means item order and not the highest on screen.
    if (!item->isVisible()) return nullptr;
    if (matches(item)) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = firstWhere(child, matches)) return found;
    }
    return nullptr;
  }

  // Each test gets its own fixture object and so a fresh server, whose list of requests starts
  // empty.
  test::LoopbackAiVendor vendor{kFixtures + "/loopback_cert.pem", kFixtures + "/loopback_key.pem", "sk-loop"};
};

TEST_F(AiPagesTest, AProseAnswerLeavesTheServiceNotSetUpAndAnItemMakesItReadyAndInUse) {
  ASSERT_NO_FATAL_FAILURE(setUpGpt());
  // A successful reply without any item: the connection works, yet the test must still fail.
  vendor.setAnswer("Sure, I can help with bookkeeping.");
  ASSERT_NO_FATAL_FAILURE(test());
  // The verdict is stored before the button is enabled again, so it can be read at once.
  EXPECT_FALSE(s().choices().aiSettings().prefsFor(AiVendor::gpt).ready);
  // The notice is polled for, as it may appear a little after the button comes back.
  EXPECT_TRUE(settleUntil([&] {
    const auto shown = notices();
    return std::find(shown.begin(), shown.end(), QStringLiteral("The test did not return a bookkeeping result")) !=
           shown.end();
  }));

  // Kind and amount alone are enough for the connection test; no account or currency is needed.
  vendor.setAnswer(R"({"items":[{"kind":"expense","amountCents":3500}]})");
  ASSERT_NO_FATAL_FAILURE(test());
  EXPECT_TRUE(s().choices().aiSettings().prefsFor(AiVendor::gpt).ready);
  // Nothing was in use before, and passing the test also put this service in use.
  EXPECT_EQ(s().choices().aiSettings().active, AiVendor::gpt);
  // Read back from the key store, to show that the tested key was saved without a separate step.
  EXPECT_EQ(resultOf(s().choices().aiVendorKey(AiVendor::gpt)), "sk-loop");
  // The key reached the service in its header only, never in the settings.
  EXPECT_EQ(s().choices().aiSettings().encode().find("sk-loop"), std::string::npos);

  // A new model clears "ready" again.
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiProviderModelRow"));
  ASSERT_TRUE(popupOpen(QStringLiteral("aiProviderModelDialog")));
  QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("aiProviderModelDialog"));
  ASSERT_TRUE(dialog);
  // Emits the dialog's choice directly. The name has to be one the service allows, or chooseModel
  // ignores it and the wait below runs out.
  QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QString, QStringLiteral("gpt-5.6")));
  ASSERT_TRUE(settleUntil([&] { return !s().choices().aiSettings().prefsFor(AiVendor::gpt).ready; }));
  EXPECT_EQ(s().choices().aiSettings().prefsFor(AiVendor::gpt).model, "gpt-5.6");
  // A service that must be tested again is no longer in use either.
  EXPECT_EQ(s().choices().aiSettings().active, std::nullopt);
}

TEST_F(AiPagesTest, ATypedSentenceBecomesAnEntryDatedYesterday) {
  ASSERT_NO_FATAL_FAILURE(setUpGpt());
  vendor.setAnswer(R"({"items":[{"kind":"expense","amountCents":3500}]})");
  // This is the server's first request; the sentence sent later is its second.
  ASSERT_NO_FATAL_FAILURE(test());
  ASSERT_EQ(s().choices().aiSettings().active, AiVendor::gpt);
  // Back to the settings once the test's notice, over the back button, has gone.
  ASSERT_TRUE(settleUntil([&] { return notices().empty(); }));
  ASSERT_NO_FATAL_FAILURE(openBy("appBarLeading-back", "aiSettingsPage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiEnabled"));  // not needed for the session, but as a user would
  ASSERT_TRUE(settleUntil([&] { return s().choices().aiSettings().enabled; }));

  // Taken from the clock in local time, so the expected day moves with the day the test runs on.
  const LocalTime yesterday = Clock::toLocal(Clock::now() - std::chrono::hours(24));
  // Month and day are padded to two digits: year 2025, month 3, day 7 gives 2025-03-07.
  const std::string date = QStringLiteral("%1-%2-%3")
                               .arg(yesterday.year)
                               .arg(yesterday.month, 2, 10, QLatin1Char('0'))
                               .arg(yesterday.day, 2, 10, QLatin1Char('0'))
                               .toStdString();
  // The literal is split so that the date can be joined in; the amount, 3500, is the 35 of the
  // typed sentence.
  vendor.setAnswer(R"({"items":[{"kind":"expense","amountCents":3500,"currency":"CNY","accountName":"Wallet",)"
                   R"("note":"lunch","happenedAt":")" + date + R"("}]})");
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));  // AI bookkeeping is on: the session opens
  ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
  settle(300);
  ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), QStringLiteral("lunch 35 yesterday")));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSend"));
  // A longer limit than elsewhere, since this answer travels through the real client and the local
  // server.
  ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("draftConfirm"), 0) != nullptr; }, 10000));
  // Sending empties the composer.
  EXPECT_TRUE(textOf("aiComposerField").isEmpty());
  ASSERT_EQ(vendor.requests().size(), 2u);  // the test and the send
  // Index 1 is the send; the typed words must appear in its body.
  EXPECT_NE(vendor.requests()[1].body.dump().find("lunch 35 yesterday"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(clickNamed("draftConfirm"));
  // The entry is written asynchronously after the tap on Confirm.
  ASSERT_TRUE(settleUntil([&] { return !s().transactions.empty(); }));
  ASSERT_EQ(s().transactions.size(), 1u);
  const Tx& posted = s().transactions[0];
  EXPECT_EQ(posted.amountCents, 3500);
  EXPECT_EQ(posted.note, "lunch");
  // Only year, month and day are compared, because the answer gives no time of day.
  const LocalTime when = Clock::toLocal(posted.happenedAt);
  EXPECT_EQ(std::tie(when.year, when.month, when.day), std::tie(yesterday.year, yesterday.month, yesterday.day));
  // The card stays in the conversation and changes to its recorded form.
  ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("draftRecorded"), 0) != nullptr; }));

  // Nothing open is left: the session closes without asking.
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSessionClose"));
  ASSERT_TRUE(settleUntil([&] { return !shown("aiSessionPage"); }));
}

TEST_F(AiPagesTest, ClosingWithAnOpenDraftAsksFirst) {
  // The service is made ready directly in the state, as the settings pages play no part in this
  // test.
  runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk"));
  runToEnd(s().choices().markAiVendorReady(AiVendor::qwen, true));
  runToEnd(s().choices().setAiEnabled(true));
  // Answers at once without a network, leaving one draft that is never confirmed.
  AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
    co_return std::string(R"({"items":[{"kind":"expense","amountCents":1200,"accountName":"Wallet"}]})");
  });
  ASSERT_NO_FATAL_FAILURE(show(420));
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
  settle(300);
  ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), QStringLiteral("coffee 12")));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSend"));
  ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("draftConfirm"), 0) != nullptr; }));
  // The replacement is not tied to the fixture and would reach later tests. The answer has already
  // come, so it is no longer needed.
  AiSessionModel::useCompleter({});

  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSessionClose"));
  ASSERT_TRUE(popupOpen(QStringLiteral("aiCloseDialog")));
  EXPECT_FALSE(isPopupOpen(view, QStringLiteral("bookDrawer"))) << "the close button's tap reaches nothing beneath it";
  // The first close is declined and the second accepted, so both answers to the question are
  // covered.
  click(answerButton(QStringLiteral("aiCloseDialog"), "cancelButton"));
  // Until its closing has played out, the question's dim still takes the window's taps.
  ASSERT_TRUE(settleUntil([&] {
    // Looks at all dialogs of this name, so one that is still closing cannot be missed behind
    // another.
    for (const QObject* each : view.rootObject()->findChildren<QObject*>(QStringLiteral("aiCloseDialog")))
      if (each->property("visible").toBool()) return false;
    return true;
  }));
  // Declining leaves the session open.
  EXPECT_TRUE(shown("aiSessionPage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSessionClose"));
  click(answerButton(QStringLiteral("aiCloseDialog"), "confirmButton"));
  ASSERT_TRUE(settleUntil([&] { return !shown("aiSessionPage"); }));
  // Accepting drops the draft: nothing was written to the ledger.
  EXPECT_TRUE(s().transactions.empty());
}

// An answer that never comes whole leaves "Reading" on screen: its cancel ends the
// wait and the composer sends again.
TEST_F(AiPagesTest, AWaitWithoutEndIsGivenUpFromTheReadingBubble) {
  // Same direct set-up as above: a stored key, a ready service and the switch turned on.
  runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk"));
  runToEnd(s().choices().markAiVendorReady(AiVendor::qwen, true));
  runToEnd(s().choices().setAiEnabled(true));
  // Stands in for a service that accepts the request and then stays silent.
  AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
    QTimer never;
    never.setSingleShot(true);
    never.start(30'000);  // longer than the test: nothing comes meanwhile
    co_await never;
    co_return std::string();
  });
  ASSERT_NO_FATAL_FAILURE(show(420));
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
  settle(300);
  ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), QStringLiteral("coffee 12")));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSend"));
  // Both the bubble and its cancel must be on screen before the cancel is tapped.
  ASSERT_TRUE(settleUntil([&] { return shown("aiThinking") && shown("aiCancelWait"); }));
  EXPECT_FALSE(find(QStringLiteral("aiSend"))->isEnabled());
  // Affects only sessions opened later; the wait already running goes on with the completer it
  // started with.
  AiSessionModel::useCompleter({});

  ASSERT_NO_FATAL_FAILURE(clickNamed("aiCancelWait"));
  ASSERT_TRUE(settleUntil([&] { return !shown("aiThinking"); }));
  EXPECT_TRUE(shown("aiSessionPage")) << "the session stays open";
  EXPECT_TRUE(shown("aiUserLine")) << "the sentence stays";
  // Fresh text is entered first, so an empty composer cannot be what keeps the send button
  // disabled.
  ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), QStringLiteral("tea 8")));
  EXPECT_TRUE(settleUntil([&] { return find(QStringLiteral("aiSend"))->isEnabled(); }));
}

// The account pin is chosen from the searchable picker, and the pinned account
// picked again unpins it.
TEST_F(AiPagesTest, TheAccountPinIsPickedFromThePickerAndPickedAgainUnpins) {
  runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk"));
  runToEnd(s().choices().markAiVendorReady(AiVendor::qwen, true));
  runToEnd(s().choices().setAiEnabled(true));
  ASSERT_NO_FATAL_FAILURE(show(420));
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
  settle(300);
  // The pin is read from the model itself rather than from how the page draws it.
  AiSessionModel* session = find(QStringLiteral("aiSessionPage"))->findChild<AiSessionModel*>();
  ASSERT_TRUE(session);
  // Tiles in the picker are named by account id. front() needs the book to hold an account, which
  // SetUp provides.
  const QString wallet = QString::fromStdString(s().accountsOf(s().currentBookId).front().id);
  // The same tap on the same tile is made twice: the first pass must pin the account, the second
  // release it.
  for (const bool pinned : {true, false}) {
    ASSERT_NO_FATAL_FAILURE(clickNamed("aiPinAccount"));
    // The picker opens with some delay, so the tile is waited for before it is clicked.
    ASSERT_TRUE(settleUntil([&] { return find("pickTile_" + wallet, 0) != nullptr; })) << pinned;
    click(find("pickTile_" + wallet));
    ASSERT_TRUE(settleUntil([&] { return find("pickTile_" + wallet, 0) == nullptr; })) << "a pick closes the sheet";
    EXPECT_EQ(session->accountPinned(), pinned);
  }
}

// On the narrowest window each draft's buttons stay whole inside the window, in
// every language, and the session's own bar keeps its buttons too.
TEST_F(AiPagesTest, TheDraftsButtonsFitANarrowWindowInEachLanguage) {
  runToEnd(writeAiKey(*secrets, AiVendor::qwen, "sk"));
  runToEnd(s().choices().markAiVendorReady(AiVendor::qwen, true));
  runToEnd(s().choices().setAiEnabled(true));
  AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
    // Two items make two drafts. The first amount, 123456789, is 1,234,567.89, long enough to
    // press against its button.
    co_return std::string(R"({"items":[{"kind":"expense","amountCents":123456789,"accountName":"Wallet"},)"
                          R"({"kind":"income","amountCents":500000,"accountName":"Wallet","note":"Bonus"}]})");
  });
  const int width = 360;
  ASSERT_NO_FATAL_FAILURE(show(width));
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  QMetaObject::invokeMethod(shell, "openCompose", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(find(QStringLiteral("aiSessionPage")));
  settle(300);
  ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), QStringLiteral("coffee and bonus")));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSend"));
  ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("draftConfirm"), 0) != nullptr; }));
  // Both drafts are already in the session, so the replacement can be withdrawn before the layout
  // checks.
  AiSessionModel::useCompleter({});

  for (const char* language : {"en", "ru", "zh"}) {
    SCOPED_TRACE(language);
    // The language changes under the open session, so the same drafts are laid out again rather
    // than made anew.
    runToEnd(s().profile().setLocaleOverride(std::string(language)));
    settle(500);  // the buttons' texts change and they settle where they belong
    std::vector<QQuickItem*> buttons;
    // A std::function, so that the lambda can call itself for the children.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      // Hidden items are left out together with all they contain, so the count below covers only
      // what the user can see.
      if (!item->isVisible()) return;
      const QString name = item->objectName();
      // Collected by a walk because draftConfirm occurs once per draft and a single lookup would
      // not give both.
      if (name == "draftConfirm" || name == "aiManual" || name == "aiSessionClose") buttons.push_back(item);
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(view.contentItem());
    // Checked before measuring: a button that vanished would otherwise pass unnoticed.
    ASSERT_EQ(buttons.size(), 4u) << "two drafts to confirm, the bar's close and manual buttons";
    for (QQuickItem* button : buttons) {
      SCOPED_TRACE(button->objectName().toStdString() + " " + button->property("text").toString().toStdString());
      // Taken in scene coordinates, to be measured against the window and not the button's own
      // card.
      const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
      EXPECT_GE(box.left(), 0.0);
      EXPECT_LE(box.right(), width) << "cut at the window's edge";
      // Half a pixel is allowed for fractional layout: with an implicit width of 96, a width of
      // 95.6 passes and 95.4 fails.
      EXPECT_GE(button->width() + 0.5, button->implicitWidth()) << "squeezed below its text";
    }
  }
}

// A draft of a long unbroken note and a long amount, in Russian (the longest
// texts), keeps its Confirm whole inside the window and inside its card on a
// narrow window and the narrowest, with its details beside the button.
TEST_F(AiPagesTest, ADraftOfLongTextsKeepsItsConfirmInsideTheCard) {
  // Set before the session opens, so the draft is built with Russian texts from the start.
  runToEnd(s().profile().setLocaleOverride(std::string("ru")));
  AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
    // The amount is 987,654,321.09, and the note is joined by underscores so that it offers no
    // space to wrap at.
    co_return std::string(
        R"({"items":[{"kind":"expense","amountCents":98765432109,"currency":"CNY",)"
        R"("accountName":"Wallet",)"
        R"("note":"Ужин_с_коллегами_в_ресторане_«Золотой_дракон»_после_квартального_совещания"}]})");
  });
  ASSERT_NO_FATAL_FAILURE(openSession(420));
  ASSERT_NO_FATAL_FAILURE(type(find(QStringLiteral("aiComposerField")), QStringLiteral("dinner")));
  ASSERT_NO_FATAL_FAILURE(clickNamed("aiSend"));
  ASSERT_TRUE(settleUntil([&] { return find(QStringLiteral("draftConfirm"), 0) != nullptr; }))
      << "the draft is ready";
  // The draft is already there; the later resizing asks for no further answer.
  AiSessionModel::useCompleter({});

  // One session is resized from wide to narrow, so the card has to adapt while it is open.
  for (const int width : {420, 360}) {
    SCOPED_TRACE(width);
    view.resize(width, view.height());
    settle(500);
    QQuickItem* confirm = find(QStringLiteral("draftConfirm"));
    ASSERT_TRUE(confirm);
    // Climbs from the button to the card that encloses it. Cards share only a name prefix, and
    // reaching the root without a match leaves null for the check below.
    QQuickItem* card = confirm;
    while (card && !card->objectName().startsWith(QStringLiteral("aiDraft_"))) card = card->parentItem();
    ASSERT_TRUE(card);
    // Shows that the text being measured really is the Russian one.
    EXPECT_EQ(confirm->property("text").toString(), QStringLiteral("Подтвердить"));
    const QRectF button = sceneBox(confirm);
    // The whole rectangle must lie inside, top and bottom included, not just the left and right
    // edges.
    EXPECT_TRUE(QRectF(0, 0, width, view.height()).contains(button)) << "cut at the window's edge";
    EXPECT_TRUE(sceneBox(card).contains(button)) << "cut at the card's edge";
    EXPECT_GE(confirm->width() + 0.5, confirm->implicitWidth()) << "squeezed below its text";
    // Searched within this card, so the details compared belong to the same draft as the button.
    QQuickItem* details = findVisibleIn(card, QStringLiteral("draftDetails"));
    ASSERT_TRUE(details);
    EXPECT_LE(sceneBox(details).right(), button.left()) << "the details run under the button";
  }
}

// A conversation longer than the window keeps its newest turn in view as each
// answer arrives: the list is rebuilt with every answer and went back to its
// first turn.
TEST_F(AiPagesTest, EachAnswerLeavesTheConversationAtItsNewestTurn) {
  // Has to precede openSession, because a session takes its completer when it opens.
  answerWithALunch();
  ASSERT_NO_FATAL_FAILURE(openSession(420));
  // The open session keeps the delayed answers; only later ones return to the default.
  AiSessionModel::useCompleter({});
  QQuickItem* list = find(QStringLiteral("aiTurns"));
  ASSERT_TRUE(list);
  // Counts the rounds in which the checks below really ran.
  int longerThanTheView = 0;
  ASSERT_NO_FATAL_FAILURE(converse(7, [&](const QString& said) {
    // While everything fits there is nothing to scroll, and being at the end would prove nothing.
    if (list->property("contentHeight").toDouble() <= list->height()) return;
    ++longerThanTheView;
    EXPECT_TRUE(list->property("atYEnd").toBool()) << "the list rests at its end";
    // Found by its own text, since every sentence of the conversation uses the same object name.
    QQuickItem* newest = firstWhere(list, [&](QQuickItem* item) {
      return item->objectName() == QStringLiteral("aiUserLine") && item->property("text").toString() == said;
    });
    ASSERT_TRUE(newest) << "the newest sentence is not even made";
    // Being at the end is not enough: the sentence must also be wholly visible above its answer.
    EXPECT_TRUE(sceneBox(list).contains(sceneBox(newest))) << "the newest sentence is out of view";
  }));
  // Without this the test would pass even if all seven rounds had fitted in the window.
  EXPECT_GE(longerThanTheView, 2) << "the conversation outgrew the window";
}

// Dragged back into the middle of the conversation, the user confirms a draft
// there: the list stays where they read, though the session hands it its turns
// anew.
TEST_F(AiPagesTest, ADraftConfirmedUpTheConversationStaysWhereItWasRead) {
  answerWithALunch();
  ASSERT_NO_FATAL_FAILURE(openSession(420));
  AiSessionModel::useCompleter({});
  QQuickItem* list = find(QStringLiteral("aiTurns"));
  ASSERT_TRUE(list);
  // No check is needed in each round; the exchanges only make the conversation long enough to
  // scroll both ways.
  ASSERT_NO_FATAL_FAILURE(converse(7, [](const QString&) {}));
  const QPoint middle = sceneBox(list).center().toPoint();
  // A drag downwards, positive y, brings back earlier turns. Twenty steps of 12 pixels move the
  // pointer by 240.
  const int towards = list->property("atYEnd").toBool() ? 12 : -12;  // back from the end, else on
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, middle);
  // Many small moves with a pause between them are taken as a drag, where one jump might not be.
  for (int step = 1; step <= 20; ++step) QTest::mouseMove(&view, middle + QPoint(0, towards * step), 16);
  QTest::mouseMove(&view, middle + QPoint(0, towards * 20), 150);  // held still: no flick
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, middle + QPoint(0, towards * 20));
  settle(400);
  // At either end the list's own limit could hold it in place and hide a jump.
  ASSERT_FALSE(list->property("atYBeginning").toBool() || list->property("atYEnd").toBool()) << "in the middle";

  // The button must lie wholly inside the list, or the click at its middle could land on something
  // else.
  QQuickItem* confirm = firstWhere(list, [&](QQuickItem* item) {
    return item->objectName() == QStringLiteral("draftConfirm") && sceneBox(list).contains(sceneBox(item));
  });
  ASSERT_TRUE(confirm) << "a draft to confirm in view";
  // The name is kept because confirming rebuilds the list, after which confirm and its card may no
  // longer exist.
  QString cardName;
  for (QQuickItem* at = confirm; at && cardName.isEmpty(); at = at->parentItem())
    if (at->objectName().startsWith(QStringLiteral("aiDraft_"))) cardName = at->objectName();
  ASSERT_FALSE(cardName.isEmpty());
  // Where the card stands before the tap, in scene coordinates, to be compared with its place
  // afterwards.
  const double readAt = sceneBox(findVisibleIn(list, cardName)).top();
  clickMiddle(view, confirm, 600);
  // The rebuilding follows the recorded entry, so the position is measured only after it has been
  // written and the list has settled.
  ASSERT_TRUE(settleUntil([&] { return !s().transactions.empty(); }));
  settle(400);
  // Looked up afresh by name, as the earlier item may have been replaced.
  QQuickItem* card = findVisibleIn(list, cardName);
  ASSERT_TRUE(card) << "the confirmed draft went out of view";
  // Up to 8 pixels either way is accepted: a card read at 200 may end anywhere from 192 to 208.
  EXPECT_NEAR(sceneBox(card).top(), readAt, 8) << "the list moved under the user";
  EXPECT_TRUE(sceneBox(list).contains(sceneBox(card)));
  EXPECT_TRUE(findVisibleIn(card, QStringLiteral("draftRecorded"))) << "and shows it was recorded";
}

}  // namespace
}  // namespace voma::tests
