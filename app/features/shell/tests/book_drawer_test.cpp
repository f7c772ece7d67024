// The book drawer as the user meets it: opened from the header, sized by the
// window, and switching the open book with a click on another book's card.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QQuickWindow>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"

namespace voma::tests {
namespace {

// Runs the real window over a state with two books; the view is a member, so each test gets a
// fresh one that is destroyed with the fixture.
class BookDrawerTest : public RealWindowFixture<StateFixture> {
 protected:
  // Adds both books to the end before returning, so books[0] is "Home" and books[1] is "Trip to
  // Rome" in the tests. The scope is not attached here; each test does that before it shows the
  // window.
  AppState& twoBooks() {
    AppState& s = loadState();
    for (const char* name : {"Home", "Trip to Rome"}) {
      NewBookOptions options;
      options.name = name;
      options.baseCurrency = "CNY";
      runToEnd(s.catalog().addBook(std::move(options)));
    }
    // Starts from the first book, which leaves the second as the one to switch to.
    s.opening().requestBook(s.books[0].id);
    // The created-book notices would lie over the drawer's first card for their 2 s.
    s.catalog().takeBookFeedback();
    settle(300);
    return s;
  }
  QQuickItem* find(const QString& name) { return findVisibleIn(view.contentItem(), name); }
  void click(QQuickItem* item) { clickMiddle(view, item, 500); }
  // More than one object may carry this name, so the opened one is picked. A null result means
  // that no drawer is open, which the tests also use to check closing.
  QObject* drawer() {
    for (QObject* each : view.rootObject()->findChildren<QObject*>("bookDrawer"))
      if (each->property("opened").toBool()) return each;
    return nullptr;
  }

  QQuickView view;
};

TEST_F(BookDrawerTest, ANarrowWindowsDrawerIsEightyPercentWideWithoutElevation) {
  AppState& s = twoBooks();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 600));
  QQuickItem* name = find("bookHeaderName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->property("text").toString(), "Home");
  EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
  click(name);
  QObject* open = drawer();
  ASSERT_TRUE(open) << "a tap on the book's name opens the drawer";
  // 80 percent of the 600 wide window: 600 * 0.8 = 480.
  EXPECT_DOUBLE_EQ(open->property("width").toDouble(), 480);
  EXPECT_EQ(open->property("x").toDouble(), 0) << "slid in to the left edge";
  EXPECT_EQ(open->property("elevation").toInt(), 0);
}

TEST_F(BookDrawerTest, AClickOnAnotherBookOpensIt) {
  AppState& s = twoBooks();
  // A copy of the id, so the later comparisons do not depend on the book list staying unchanged
  // through the switch.
  const std::string rome = s.books[1].id;
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  QQuickItem* name = find("railBookName");
  ASSERT_TRUE(name);
  click(name);
  ASSERT_TRUE(drawer());
  // At 1280 the drawer has a fixed width: 80 percent would be 1024.
  EXPECT_DOUBLE_EQ(drawer()->property("width").toDouble(), 360);
  EXPECT_EQ(drawer()->property("elevation").toInt(), 8);
  QQuickItem* card = find(QString::fromStdString("bookChoice-" + rome));
  ASSERT_TRUE(card);
  for (const Book& book : s.books) {
    // The search starts inside each book's own card, because the name label has the same object
    // name in all of them.
    QQuickItem* shown = findVisibleIn(find(QString::fromStdString("bookChoice-" + book.id)), "bookChoiceName");
    ASSERT_TRUE(shown) << book.name;
    EXPECT_EQ(shown->property("text").toString(), QString::fromStdString(book.name));
    EXPECT_FALSE(shown->property("truncated").toBool()) << book.name << ": a name with room beside it is shown whole";
  }
  click(card);
  EXPECT_EQ(s.currentBookId, rome);
  // Checked right after the click, whose helper is given 500 to settle; the header text below gets
  // another 500 to follow the new book.
  EXPECT_EQ(drawer(), nullptr) << "the drawer closes";
  settle(500);
  EXPECT_EQ(find("railBookName")->property("text").toString(), "Trip to Rome");
}

TEST_F(BookDrawerTest, TheFoldedRailShowsTheBooksCoverOrItsInitial) {
  AppState& s = twoBooks();
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  QQuickItem* fold = find("railFold");
  ASSERT_TRUE(fold);
  click(fold);
  settle(600);
  QQuickItem* cover = find("railBookCover");
  ASSERT_TRUE(cover) << "the cover takes the folded rail's top";
  QQuickItem* tile = cover->findChild<QQuickItem*>("coverTile");
  ASSERT_TRUE(tile);
  // Neither book was given a cover, so the tile falls back to the first letter of "Home".
  EXPECT_FALSE(tile->property("showsPicture").toBool());
  EXPECT_EQ(tile->property("initial").toString(), "H");
  click(cover);
  EXPECT_TRUE(drawer()) << "the cover opens the drawer too";
}

// Follows one cover through its whole life: the menu without a cover, a picked photo, the crop
// page, the stored file, and the removal that clears both the book's path and the file.
TEST_F(BookDrawerTest, ACoverIsPickedCroppedStoredAndRemovedFromTheBooksSettings) {
  AppState& s = twoBooks();
  const std::string home = s.books[0].id;
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view, 1280));
  click(find("railBookName"));
  QQuickItem* card = find(QString::fromStdString("bookChoice-" + home));
  ASSERT_TRUE(card);
  QQuickItem* settings = findVisibleIn(card, "bookSettingsButton");
  ASSERT_TRUE(settings);
  click(settings);
  settle(700);  // the drawer slides out, then the panel in
  QQuickItem* cover = find("settingsCover");
  ASSERT_TRUE(cover) << "the book's settings opened";
  click(cover);
  ASSERT_TRUE(find("coverMenu-pick"));
  EXPECT_FALSE(find("coverMenu-clear")) << "no cover yet, nothing to remove";

  // The file dialog's answer: a large photo.
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  const QString picked = dir.filePath("picked photo.jpg");
  ASSERT_TRUE(photo.save(picked, "JPG"));
  // The menu is looked up by its book id, since the name alone may match the menu of another book.
  QObject* menu = nullptr;
  for (QObject* each : view.rootObject()->findChildren<QObject*>("bookCoverMenu"))
    if (each->property("bookId").toString() == QString::fromStdString(home)) menu = each;
  ASSERT_TRUE(menu);
  // The menu is closed by hand because no entry of it was clicked; calling crop with the path then
  // takes the place of the file dialog, which a test cannot operate. The argument is wrapped in a
  // QVariant, the type QML functions take for untyped parameters.
  QMetaObject::invokeMethod(menu, "close");
  QMetaObject::invokeMethod(menu, "crop", Q_ARG(QVariant, picked));
  settle(800);
  QQuickItem* save = find("coverCropSave");
  ASSERT_TRUE(save) << "the crop page is shown";
  click(save);
  settle(300);
  ASSERT_TRUE(s.bookById(home)->coverPath);
  // Copied while the cover exists: removal empties coverPath, and the last check still needs to
  // know which file should be gone.
  const std::filesystem::path stored(*s.bookById(home)->coverPath);
  EXPECT_EQ(stored, paths.documentsDir / "book_covers" / (home + ".png"));
  // The photo was 4000 by 3000, wider than high, so an upright 800 by 1056 picture shows that the
  // cropped result was stored and not the picked file.
  EXPECT_EQ(QImage(QString::fromStdString(stored.string())).size(), QSize(800, 1056));
  EXPECT_TRUE(find("settingsCover")->findChild<QQuickItem*>("coverTile")->property("showsPicture").toBool());

  click(find("settingsCover"));
  QQuickItem* clear = find("coverMenu-clear");
  ASSERT_TRUE(clear);
  click(clear);
  EXPECT_FALSE(s.bookById(home)->coverPath);
  // Clearing the path alone would leave an orphaned file behind, so the disk is checked as well.
  EXPECT_FALSE(std::filesystem::exists(stored));
}

}  // namespace
}  // namespace voma::tests

