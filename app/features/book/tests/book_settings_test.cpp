// The settings hub: the tiles by role and book kind, which names are a rename at
// all, and where a leave goes after each answer.
#include "features/book/book_settings_model.h"
#include "features/book/book_settings_rules.h"
#include "features/book/tests/book_page_fixture.h"
#include "state/catalog/book_catalog.h"

namespace voma::tests {
namespace {

using enum HubTile;

// Checks the settings hub on two levels. The HubTiles tests run the plain rules over tables of
// cases, with neither state nor window. The BookSettingsTest ones drive a BookSettingsModel on an
// open local book and collect what its signals report. Each of those later calls stopManaging,
// which turns the same book into one the member does not manage, so whatever needs the manage
// right has to be checked before that call.
TEST(HubTiles, ByRoleAndBookKind) {
  struct Case {
    const char* who;
    HubFlags flags;
    std::vector<HubTile> tiles;
  };
  // A flag that is not named keeps its default. The second case names neither loaded nor
  // managesCurrent and loses just the ledger tile against the first; a manager who is not the
  // owner loses ledgerData and gains leave. The tiles are compared as vectors, so their order
  // counts too.
  const Case cases[] = {
      {"local book",
       {.local = true, .loaded = true, .manages = true, .owns = true, .managesCurrent = true},
       {ledgerData, baseCurrency, home, accounts, category, ledger, members, merchants, exportLedger, activity}},
      {"local book, not the current one managed",
       {.local = true, .manages = true, .owns = true},
       {ledgerData, baseCurrency, home, accounts, category, members, merchants, exportLedger, activity}},
      {"loaded cloud book, owner",
       {.loaded = true, .manages = true, .owns = true, .managesCurrent = true},
       {ledgerData, baseCurrency, home, accounts, category, ledger, members, merchants, exportLedger, activity}},
      {"loaded cloud book, manager who is not owner",
       {.loaded = true, .manages = true, .managesCurrent = true},
       {baseCurrency, home, accounts, category, ledger, members, merchants, exportLedger, activity, leave}},
      {"loaded cloud book, member", {.loaded = true}, {exportLedger, leave}},
      {"cloud book not loaded", {}, {leave}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    EXPECT_EQ(hubTiles(c.flags), c.tiles);
  }
}

TEST(HubTiles, ARenameThatChangesNothingIsNone) {
  struct Case {
    const char* typed;
    std::optional<std::string> stored;
  };
  // No value means there is nothing to rename: the trimmed name is empty or equals the old one.
  // The limit keeps 20 Latin characters but 10 Chinese ones, so a Chinese character uses up as
  // much of it as two Latin ones.
  const Case cases[] = {
      {"Home", std::nullopt},
      {"  Home  ", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {" Trip ", "Trip"},
      {"A very long ledger name indeed", "A very long ledger n"},
      {"家庭账本一二三四五六七八九十", "家庭账本一二三四五六"},
      {"Nineteen characters x", "Nineteen characters"},  // cut after the space, trimmed again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(renamedBookName("Home", c.typed), c.stored);
  }
}

TEST(HubTiles, WhereALeaveGoesByItsAnswer) {
  struct Case {
    std::optional<std::string> word;
    LeaveStep step;
  };
  // No word and an empty word end in a message like the final refusals, and the spaces around
  // rekey do not turn it into an unknown word. Other failures, such as connect or http_502, lead
  // to the fallback.
  const Case cases[] = {
      {"left", LeaveStep::home},     {std::nullopt, LeaveStep::message}, {"", LeaveStep::message},
      {"missing", LeaveStep::message}, {"locked", LeaveStep::message},  {" rekey ", LeaveStep::message},
      {"connect", LeaveStep::fallback}, {"http_502", LeaveStep::fallback}, {"forbidden", LeaveStep::fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word.value_or("(none)"));
    EXPECT_EQ(leaveStepOf(c.word), c.step);
  }
}

class BookSettingsTest : public BookPageFixture {
 protected:
  // Keeps the tiles in the model's order, so comparing the lists also checks how they are
  // arranged.
  static QStringList keys(const BookSettingsModel& model) {
    QStringList found;
    for (const QVariant& tile : model.tiles()) found << tile.toMap().value("key").toString();
    return found;
  }
  // Searches the state's list on every call, so a rename is seen without holding on to an old
  // reference; a missing book throws, as there is nothing to refer to.
  const Book& book() {
    for (const Book& each : s().books)
      if (each.id == bookId) return each;
    throw std::logic_error("no book");
  }
};

TEST_F(BookSettingsTest, TilesOfPagesThatExistAndTheBookShownForAnUnknownId) {
  BookSettingsModel model;
  model.setBookId(QStringLiteral("no-such-book"));
  EXPECT_EQ(model.shownId(), QString::fromStdString(bookId)) << "an unknown id shows the current book";
  EXPECT_EQ(model.name(), QStringLiteral("Home"));
  EXPECT_TRUE(model.manages());
  EXPECT_EQ(keys(model), (QStringList{"ledgerData", "baseCurrency", "home", "accounts", "category", "ledger",
                                       "members", "merchants", "exportLedger", "activity"}));
  // Positions 0 and 1 are ledgerData and baseCurrency, as the list compared just above shows.
  EXPECT_EQ(model.tiles().at(0).toMap().value("value").toString(), QStringLiteral("On this device"))
      << "where the ledger's data is kept";
  const QVariantMap currency = model.tiles().at(1).toMap();
  EXPECT_TRUE(currency.value("value").toString().endsWith(QStringLiteral("  CNY")));
  EXPECT_TRUE(currency.value("note").toString().isEmpty()) << "no entries yet";

  // The model is not set again afterwards: it has to follow the state by itself. The book stays
  // loaded, so its tiles become those of a plain member.
  ASSERT_NO_FATAL_FAILURE(stopManaging());
  EXPECT_FALSE(model.manages());
  EXPECT_EQ(keys(model), (QStringList{"exportLedger", "leave"})) << "any member of a loaded book may export it";
}

TEST_F(BookSettingsTest, RenamesThatChangeNothingAreSilentAndARefusedOneSaysNoPermission) {
  BookSettingsModel model;
  model.setBookId(QString::fromStdString(bookId));
  QStringList notices;
  // Connected before the first rename, so that a notice from one of the silent ones would be
  // caught as well.
  QObject::connect(&model, &BookSettingsModel::notice,
                   [&](const QString& text, const QString& kind) { notices << kind + ": " + text; });
  const std::size_t records = history().size();
  for (const char* typed : {"Home", " Home ", "   "}) model.rename(QString::fromUtf8(typed));
  // The wait gives a rename that finishes later the time to show up; without it, finding nothing
  // changed would prove little.
  settle(100);
  EXPECT_EQ(book().name, "Home");
  EXPECT_EQ(history().size(), records) << "nothing written";
  model.rename(QStringLiteral("A very long ledger name indeed"));
  settle(100);
  EXPECT_EQ(book().name, "A very long ledger n");
  EXPECT_TRUE(notices.isEmpty()) << "a local book gets no notice";

  ASSERT_NO_FATAL_FAILURE(stopManaging());
  model.rename(QStringLiteral("Theirs"));
  settle(100);
  EXPECT_EQ(book().name, "A very long ledger n");
  // Comparing the whole list also shows that the refusal was reported once and that no earlier
  // rename left a notice.
  EXPECT_EQ(notices, QStringList{"failure: No permission"});
}

TEST_F(BookSettingsTest, LeavingThisDeviceOnlyGoesHomeAndARefusedLeaveSaysWhy) {
  BookSettingsModel model;
  model.setBookId(QString::fromStdString(bookId));
  QStringList steps;
  // Step and text are joined into one string, so a single comparison covers both; "home|" is the
  // home step with an empty text.
  QObject::connect(&model, &BookSettingsModel::leaveDone,
                   [&](const QString& step, const QString& text) { steps << step + "|" + text; });
  model.leave(false);  // a local book: "forbidden" by the state, said as the code
  ASSERT_TRUE(settleUntil([&] { return !steps.isEmpty(); }, 1000));
  // Taking the answer out empties the list again, so the wait after the second leave cannot be met
  // by this first one.
  EXPECT_EQ(steps.takeFirst(), QStringLiteral("fallback|")) << "a word other than the final ones";
  EXPECT_TRUE(model.leaving()) << "the fallback dialog decides";
  // Ends the first attempt, which the fallback answer left running; otherwise leaving() would
  // already be true before the second leave and the check after it would show nothing.
  model.stopLeaving();

  ASSERT_NO_FATAL_FAILURE(stopManaging());
  model.leave(true);
  EXPECT_TRUE(model.leaving());
  // The leave first surfaces as a pending removed book. The test acknowledges it in the user's
  // place and only then waits for the step that goes home.
  ASSERT_TRUE(settleUntil([&] { return s().catalog().pendingRemovedBook().has_value(); }, 1000));
  runToEnd(s().catalog().acknowledgeRemovedBook(bookId));
  ASSERT_TRUE(settleUntil([&] { return !steps.isEmpty(); }, 1000));
  EXPECT_EQ(steps.takeFirst(), QStringLiteral("home|"));
}

}  // namespace
}  // namespace voma::tests
