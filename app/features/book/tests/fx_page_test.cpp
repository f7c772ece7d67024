// The exchange-rate page: the date its rates are from, the key check with its
// failure line, and the mode sheet, over a rate service that answers what the
// test sets.
#include <QFile>
#include <QSignalSpy>

#include "features/book/fx_page_model.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// Some tests open the page in the view and read its texts, others build an FxPageModel directly
// and watch its signals. Both work on the book's rate table behind fx(), which a test fills before
// it makes the page or model where the start matters. A fetch is answered with reply and leaves
// its key in keysSeen, so an empty keysSeen shows that no fetch was made. Fetches end later and
// are awaited with settleUntil.
class FxPageTest : public BookPageFixture {
 protected:
  void openPage() {
    ASSERT_NO_FATAL_FAILURE(show());
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/FxPage.qml'), "
                       "{ canGoBack: true })"));
    ASSERT_TRUE(find("fxPage"));
  }
  QString textOf(const QString& name) {
    // A missing item gives an empty text, the same as an item without text.
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QString();
  }
  void storeKey(const char* key) { runToEnd(writeFxApiKey(*secrets, QString::fromUtf8(key))); }
  // Returns a copy, so a table kept from before an action does not change with the live one.
  BookFx table() { return fx(); }
  QString preferencesText() {
    QFile file(prefsFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

struct DateCase {
  const char* locale;
  const char* line;
};

TEST_F(FxPageTest, ABookThatNeverFetchedShowsTheBuiltInTablesDayInTheLocalesFormat) {
  // The Russian line has U+202F, a narrow no-break space, before the last word; an ordinary space
  // there would fail the comparison.
  const DateCase cases[] = {
      {"en", "Updated Oct 1, 2026"},
      {"ru", "Обновлено 1 окт. 2026\u202Fг."},
      {"zh", "更新于 2026年10月1日"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.locale);
    FxPageModel page;
    page.setLocaleName(QString::fromLatin1(c.locale));
    EXPECT_EQ(page.dataUpdated(), QString::fromUtf8(c.line));
  }
  // Fetched rates show their own day, as a local date (TZ is Asia/Shanghai).
  fx().updatedUnix = 1'790'874'000;  // 2026-10-01 17:00 UTC
  FxPageModel page;
  // Shanghai is eight hours ahead of UTC, so 17:00 on October 1 is 01:00 on October 2 there.
  EXPECT_EQ(page.dataUpdated(), QStringLiteral("Updated Oct 2, 2026"));
}

TEST_F(FxPageTest, AWrongKeyIsStoredOnlyInTheSecureStoreAndTheDialogShowsTheFailureLine) {
  // The outcome is made from a status and a body, and both show up in the line expected below: 403
  // and invalid-key.
  reply = fxOutcomeFromReply(403, R"({"result":"error","error-type":"invalid-key"})");
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_EQ(textOf("fxProviderCardValue"), QStringLiteral("Not set up"));
  click(find("fxProviderCard"));
  ASSERT_TRUE(popupOpen("fxKeyDialog")) << "the service's card asks for the key";

  // Blanks are refused and not stored.
  type(find("fxKeyField"), QStringLiteral("   "));
  click(find("fxKeyConnect"));
  EXPECT_EQ(textOf("fxKeyError"), QStringLiteral("Enter a key"));
  EXPECT_FALSE(storedKey());
  // The blanks were turned down before any request went out.
  EXPECT_TRUE(keysSeen.empty());

  // Takes the blanks of the first try out, so that the next key is typed into an empty field.
  find("fxKeyField")->setProperty("text", QString());
  type(find("fxKeyField"), QStringLiteral("wrong-key-123"));
  click(find("fxKeyConnect"));
  settleUntil([&] { return !textOf("fxKeyError").isEmpty(); });
  EXPECT_EQ(textOf("fxKeyError"), QStringLiteral("Invalid key · 403 · invalid-key"));
  EXPECT_TRUE(isPopupOpen(view, "fxKeyDialog")) << "the dialog stays open";
  EXPECT_EQ(storedKey(), std::optional<std::string>("wrong-key-123")) << "the key stays stored";
  EXPECT_EQ(keysSeen, std::vector<std::string>{"wrong-key-123"});
  EXPECT_FALSE(preferencesText().contains(QStringLiteral("wrong-key-123"))) << "never in the preferences";
  EXPECT_EQ(textOf("fxProviderCardValue"), QStringLiteral("Error"));
  EXPECT_EQ(textOf("fxProviderCardSubtitle"), QStringLiteral("Invalid key · 403 · invalid-key"));
}

TEST_F(FxPageTest, PickingTheCurrentModeChangesNothing) {
  struct Case {
    const char* what;
    bool useProvider;
  };
  // With a key stored nothing holds a fetch back, so an empty keysSeen below means that the pick
  // itself did nothing.
  storeKey("good-key");
  for (const Case c : {Case{"paused", false}, Case{"automatic", true}}) {
    SCOPED_TRACE(c.what);
    fx().useProvider = c.useProvider;
    const BookFx before = table();
    const std::size_t records = history().size();
    FxPageModel page;
    QSignalSpy asked(&page, &FxPageModel::keyDialogWanted);
    page.pickMode(c.useProvider);
    // There is no event to wait for when nothing should happen; the fixed wait gives an unwanted
    // fetch time to show.
    settle(100);
    EXPECT_EQ(table(), before);
    EXPECT_EQ(history().size(), records);
    EXPECT_TRUE(keysSeen.empty()) << "no fetch";
    EXPECT_EQ(asked.count(), 0);
  }
}

TEST_F(FxPageTest, SwitchingOnWithoutAKeyAsksForItFirstAndAFailedFetchLeavesTheBookPaused) {
  FxPageModel page;
  QSignalSpy asked(&page, &FxPageModel::keyDialogWanted);
  QSignalSpy messages(&page, &FxPageModel::shortMessage);
  page.pickMode(true);
  // The request for the dialog may come after pickMode has returned, so it is awaited.
  ASSERT_TRUE(settleUntil([&] { return asked.count() == 1; }, 500)) << "no key: the key dialog first";
  EXPECT_FALSE(table().useProvider);
  page.connectKey(QStringLiteral(" good-key "));
  // No second pickMode is needed: a key that works turns automatic mode on by itself. The wait
  // also covers the end of the fetch, which brings the EUR rate checked next.
  ASSERT_TRUE(settleUntil([&] { return table().useProvider && !page.pulling(); }, 1000));
  EXPECT_EQ(table().autoPerUsd.at("EUR"), 0.9);
  EXPECT_EQ(page.modeLabel(), QStringLiteral("Automatic updates"));

  page.pickMode(false);
  EXPECT_FALSE(table().useProvider);
  // With a key stored the switch fetches at once; a failure says why and the book stays paused.
  reply = FxFailure{"quota-reached", 429, ""};
  page.pickMode(true);
  // The flag is up as soon as pickMode returns, before the reply is in, and this is the state in
  // which the next tap is ignored.
  EXPECT_TRUE(page.pulling());
  page.pickMode(false);  // a tap while switching does nothing
  ASSERT_TRUE(settleUntil([&] { return messages.count() == 1; }, 1000));
  // The failure has an empty detail, so the line ends after the status and has no third part.
  EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("Quota reached · 429"));
  EXPECT_FALSE(table().useProvider);
  EXPECT_FALSE(page.pulling());
}

TEST_F(FxPageTest, ManualRatesAreListedByCodeAndDroppedFromTheirRow) {
  BookFx rates;
  // Rates are units per US dollar, so one EUR is worth 7.0 / 0.875 = 8 CNY, the figure in the
  // second row below.
  rates.autoPerUsd = {{"USD", 1.0}, {"CNY", 7.0}, {"EUR", 0.875}};
  rates.manualPerUsd = {{"EUR", 0.875}, {"CNY", 7.0}, {"XXX", 1.0}};
  fx() = rates;
  FxPageModel page;
  const QVariantList rows = page.manualRates();
  ASSERT_EQ(rows.size(), 2) << "unknown codes are skipped";
  // Rows come in the order of their codes, although EUR was written first above.
  EXPECT_EQ(rows[0].toMap().value("code").toString(), QStringLiteral("CNY"));
  EXPECT_EQ(rows[0].toMap().value("subtitle").toString(), QStringLiteral("1 CNY")) << "the base currency alone";
  EXPECT_EQ(rows[1].toMap().value("subtitle").toString(), QStringLiteral("1 EUR ≈ 8.000000 CNY"));
  page.clearManual(QStringLiteral("EUR"));
  EXPECT_EQ(page.manualRates().size(), 1);
}

}  // namespace
}  // namespace voma::tests
