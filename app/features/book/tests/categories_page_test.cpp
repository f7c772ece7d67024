// The categories page's model: what a member who does not manage the book sees
// and may do, the deletions it blocks, the reorder it hands to the state, and
// categories without a place that are managed and moved into a group.
#include <algorithm>
#include <map>

#include "features/book/categories_model.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// Replaces the book's categories with a small expense tree, P with e1, e2, e3 and Q with q1, and
// no income at all. Ids double as names, so lists of either can be compared directly. Some tests
// call CategoriesModel alone, others open the page and use the pointer; both are judged by the
// order and parents that categoriesOf returns afterwards.
class CategoriesPageTest : public BookPageFixture {
 protected:
  void SetUp() override {
    BookPageFixture::SetUp();
    // Whatever the base set-up put there would upset the exact lists and counts the tests expect.
    s().categories.clear();
    add("P", TxType::expense, true);
    add("e1", TxType::expense, false, "P");
    add("e2", TxType::expense, false, "P");
    add("e3", TxType::expense, false, "P");
    add("Q", TxType::expense, true);
    add("q1", TxType::expense, false, "Q");
    // The categories were written straight into the vector, past the state's own operations, so
    // the state has to be told that its ids are stale. Tests that call add themselves must do this
    // too.
    s().markIdsStale();
  }
  // Appends without any check, so that a test can also store a parent that does not exist or is of
  // the other type.
  void add(std::string id, TxType type, bool isParent, std::optional<std::string> parentId = std::nullopt) {
    Category category;
    category.id = id;
    category.bookId = bookId;
    category.name = id;
    category.type = type;
    category.isParent = isParent;
    category.parentId = std::move(parentId);
    s().categories.push_back(category);
  }
  // One flat list of groups and level-2 categories, so a change of order shows at either level. It
  // does not show a change of parent.
  std::vector<std::string> ids() {
    std::vector<std::string> order;
    for (const Category& each : s().categoriesOf(bookId)) order.push_back(each.id);
    return order;
  }
  // Joins the groups of all sections into one list, in display order. Cards for categories without
  // a group are included under their title.
  static QStringList groupNames(const CategoriesModel& model) {
    QStringList names;
    for (const QVariant& section : model.sections())
      for (const QVariant& group : section.toMap().value("groups").toList())
        names << group.toMap().value("name").toString();
    return names;
  }
};

TEST_F(CategoriesPageTest, AMemberWhoDoesNotManageSeesTheTreeReadOnlyAndEveryChangeIsRefused) {
  CategoriesModel model;
  model.setManagingWanted(true);
  // Managing takes both the wish and the right: the wish set above is enough while the member may
  // still manage, and has no effect once the right is gone.
  ASSERT_TRUE(model.managing());
  ASSERT_EQ(model.sections().size(), 2) << "managing: income shows its header without groups";

  // The right is taken away while the model exists, so the checks below also show that the model
  // follows the state without being made again.
  ASSERT_NO_FATAL_FAILURE(stopManaging());
  EXPECT_FALSE(model.canManage());
  EXPECT_FALSE(model.managing()) << "opened for managing, still read-only";
  ASSERT_EQ(model.sections().size(), 1) << "income has no groups: absent outside managing";
  EXPECT_EQ(groupNames(model), (QStringList{"P", "Q"}));

  QStringList seen;
  QObject::connect(&model, &CategoriesModel::refused, [&seen](const QString& notice) { seen << notice; });
  const std::vector<std::string> before = ids();
  model.addGroup(0, QStringLiteral("Travel"));
  model.renameGroup(QStringLiteral("P"), QStringLiteral("Renamed"));
  model.remove(QStringLiteral("e3"));
  model.reorder(0, 0, 2, QStringLiteral("P"));
  model.moveToGroup(QStringLiteral("e3"), QStringLiteral("Q"));
  // Changes may arrive later than the call, so time is given before checking that nothing changed.
  settle(100);
  EXPECT_EQ(ids(), before);
  // In the order P, e1, e2, e3 index 3 is e3. Its parent is checked separately because a move to Q
  // could leave the order of ids as it was.
  EXPECT_EQ(s().categoriesOf(bookId)[3].parentId, "P");
  // Five refused calls, five notices: one for each, none missing or doubled.
  EXPECT_EQ(seen, QStringList(5, QStringLiteral("No permission"))) << "a refusal never reads as done";
}

TEST_F(CategoriesPageTest, DeletionsAreBlockedByEntriesAndByChildren) {
  Tx used;
  used.id = "t1";
  used.bookId = bookId;
  used.categoryId = "e1";
  // One entry on e1 is enough: it makes e1 used, and P a group with a used child beside unused
  // ones.
  s().transactions = {used};
  CategoriesModel model;
  model.setLocaleName(QStringLiteral("zh"));
  struct Case {
    const char* id;
    const char* block;
  };
  // An empty text means the deletion is allowed. Q and P give the same reason although only P has
  // a used child, which shows that children are looked at before entries.
  const Case cases[] = {
      {"e1", "已有流水用了这个分类，不能删除。"},
      {"Q", "下面还有二级分类，不能删除。"},  // its child is not used
      {"P", "下面还有二级分类，不能删除。"},  // children come first, used or not
      {"e2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(model.deleteBlock(QString::fromUtf8(c.id)), QString::fromUtf8(c.block));
  }
  model.remove(QStringLiteral("e2"));
  settle(100);
  EXPECT_EQ(ids(), (std::vector<std::string>{"P", "e1", "e3", "Q", "q1"}));
}

TEST_F(CategoriesPageTest, ReorderTakesTheTargetCountedAfterTheRowWasTakenOut) {
  CategoriesModel model;
  model.setManagingWanted(true);
  // Positions count within the group. With e1 taken out the group is e2, e3, and inserting at 2
  // puts it at the end. Counted before the removal, the end would have been 3.
  model.reorder(0, 0, 2, QStringLiteral("P"));  // e1 to the end of its group
  settle(100);
  EXPECT_EQ(ids(), (std::vector<std::string>{"P", "e2", "e3", "e1", "Q", "q1"}));
  // The way back: e1 is now at 2, and with it taken out position 0 lies before e2.
  model.reorder(0, 2, 0, QStringLiteral("P"));
  settle(100);
  EXPECT_EQ(ids(), (std::vector<std::string>{"P", "e1", "e2", "e3", "Q", "q1"})) << "groups keep their order";
}

TEST_F(CategoriesPageTest, ANewGroupTakesTheGroupColourNoIconAndATrimmedName) {
  CategoriesModel model;
  model.setManagingWanted(true);
  // Section 1 is income, which has no group yet. Of the two calls only the second adds one, so the
  // six categories become seven.
  model.addGroup(1, QStringLiteral("   "));
  model.addGroup(1, QStringLiteral("  Side jobs and other earnings  "));
  settle(100);
  const std::vector<Category> all = s().categoriesOf(bookId);
  ASSERT_EQ(all.size(), 7u) << "spaces only add nothing";
  const Category& added = all.back();
  // Without the outer spaces, the first 20 units are "Side jobs and other" and the space after it.
  // That space does not stay either, which leaves 19 characters.
  EXPECT_EQ(added.name, "Side jobs and other");
  EXPECT_TRUE(added.isParent);
  EXPECT_EQ(added.type, TxType::income);
  EXPECT_EQ(added.color, 0xFF6B6560);
  EXPECT_EQ(added.icon, "");
}

// Swiped towards the start as the user does; the row goes only after the question.
TEST_F(CategoriesPageTest, ASwipeOfAUsedCategoryIsRefusedAndAnUnusedOneAsksFirst) {
  Tx used;
  used.id = "t1";
  used.bookId = bookId;
  used.categoryId = "e1";
  s().transactions = {used};
  show();
  // Opened managing, since the swipe is meant to lead to a deletion.
  run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/CategoriesPage.qml'),"
                     " { canGoBack: true, managing: true })"));
  const auto swipe = [&](const char* id) {
    QQuickItem* row = find(QStringLiteral("child_") + QString::fromLatin1(id));
    ASSERT_TRUE(row);
    // Pressed at 60% of the width and pulled left by half of it, so the pointer ends at 10%, still
    // inside the row. For a row 400 wide that is from 240 to 40.
    const QPoint from = row->mapToScene({row->width() * 0.6, row->height() / 2}).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 20; ++step) {
      QTest::mouseMove(&view, from - QPoint(int(row->width() * 0.5 * step / 20), 0));
      settle(15);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from - QPoint(int(row->width() * 0.5), 0));
    // Time for the row to come to rest and for the message or the question to appear.
    settle(600);
  };
  ASSERT_NO_FATAL_FAILURE(swipe("e1"));
  QQuickItem* message = find(QStringLiteral("shortMessageText"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->property("text").toString(),
            QStringLiteral("This category is used by entries and cannot be deleted."));
  EXPECT_FALSE(isPopupOpen(view, QStringLiteral("deleteCategoryDialog")));

  ASSERT_NO_FATAL_FAILURE(swipe("e2"));
  ASSERT_TRUE(popupOpen(QStringLiteral("deleteCategoryDialog")));
  QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("deleteCategoryDialog"));
  QMetaObject::invokeMethod(dialog, "accept");
  // Six categories less e2. The result of the wait is not used; the comparison after it decides.
  settleUntil([&] { return ids().size() == 5; }, 1000);
  EXPECT_EQ(ids(), (std::vector<std::string>{"P", "e1", "e3", "Q", "q1"}));
}

// Categories stored without a place (no group, a group that is gone, or one of
// the other type) are listed last in a card of their own, where they can be
// edited and deleted like any level-2 category, at both widths.
TEST_F(CategoriesPageTest, CategoriesWithoutAPlaceAreListedAndCanBeManaged) {
  add("loose", TxType::expense, false);
  add("orphan", TxType::expense, false, "gone");
  // P exists, but it is an expense group, so an income category under it counts as having no
  // group.
  add("crossed", TxType::income, false, "P");
  s().markIdsStale();
  CategoriesModel model;
  // The last two names are one card for each type. Income appears here although it has no groups
  // and the model is not managing, because it has a category to show.
  EXPECT_EQ(groupNames(model), (QStringList{"P", "Q", "Without a group", "Without a group"}));
  const QVariantList sections = model.sections();
  // Section 0 is expense, and index 2 comes after P and Q. With value() a missing entry gives an
  // empty map, so a wrong structure fails the checks below instead of reading past the end.
  const QVariantMap looseExpense = sections.value(0).toMap().value("groups").toList().value(2).toMap();
  EXPECT_TRUE(looseExpense.value("loose").toBool());
  QStringList children;
  for (const QVariant& child : looseExpense.value("children").toList()) children << child.toMap().value("id").toString();
  EXPECT_EQ(children, (QStringList{"loose", "orphan"}));

  for (const int width : {420, 1280}) {
    SCOPED_TRACE(width);
    show(width);
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/CategoriesPage.qml'),"
                       " { canGoBack: true, managing: true })"));
    QQuickItem* card = find(QStringLiteral("looseGroup_0"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(findVisibleIn(card, "renameGroup")) << "no group to rename";
    EXPECT_FALSE(findVisibleIn(card, "addChild")) << "new rows go under a group";
    QQuickItem* row = findVisibleIn(card, "child_loose");
    ASSERT_TRUE(row);
    // A drag changes the place within a group, and this row has no group.
    EXPECT_FALSE(findVisibleIn(row, "dragHandle_loose"));
    click(row);
    ASSERT_TRUE(popupOpen(QStringLiteral("categoryEditor"))) << "tapped while managing, it opens in the editor";
    QQuickItem* name = find(QStringLiteral("categoryNameField"));
    ASSERT_TRUE(name);
    name->forceActiveFocus();
    // Selects the present name so that the typed one replaces it. On the second width that is the
    // name given on the first.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    // The width is part of the name, so the second round cannot pass on what the first one stored.
    const QString renamed = QStringLiteral("Renamed %1").arg(width);
    type(name, renamed);
    click(find(QStringLiteral("saveCategory")));
    ASSERT_TRUE(settleUntil([&] { return !isPopupOpen(view, QStringLiteral("categoryEditor")); }));
    const std::vector<Category> all = s().categoriesOf(bookId);
    const auto loose = std::find_if(all.begin(), all.end(), [](const Category& each) { return each.id == "loose"; });
    ASSERT_NE(loose, all.end());
    EXPECT_EQ(QString::fromStdString(loose->name), renamed);
  }
}

// The user puts categories without a place into groups from their card, at both
// widths; what was moved is where it was put after the program starts again.
TEST_F(CategoriesPageTest, ACategoryWithoutAGroupIsMovedIntoOneAndStaysThereAfterARestart) {
  add("loose", TxType::expense, false);
  add("orphan", TxType::expense, false, "gone");
  add("crossed", TxType::income, false, "P");  // no income group to go to
  s().markIdsStale();
  struct Move {
    int width;
    const char* id;
    const char* groupId;
  };
  // One category is moved in each round. After the first, orphan is still without a group, so the
  // expense card is there again for the second.
  const Move moves[] = {{420, "loose", "Q"}, {1280, "orphan", "P"}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.width);
    const QString id = QString::fromLatin1(m.id);
    show(m.width);
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/CategoriesPage.qml'),"
                       " { canGoBack: true, managing: true })"));
    QQuickItem* looseCard = find(QStringLiteral("looseGroup_0"));
    ASSERT_TRUE(looseCard);
    // Looked for inside the card of its own group: e1 has a place already, so no move is offered.
    EXPECT_FALSE(findVisibleIn(find(QStringLiteral("group_P")), "moveToGroup_e1")) << "placed rows are reordered";
    EXPECT_FALSE(findVisibleIn(find(QStringLiteral("looseGroup_1")), "moveToGroup_crossed"))
        << "no group of its type to move into";
    click(findVisibleIn(looseCard, "moveToGroup_" + id));
    ASSERT_TRUE(popupOpen(QStringLiteral("groupPickDialog")));
    EXPECT_TRUE(find(QStringLiteral("groupChoice_P")));
    click(find(QStringLiteral("groupChoice_") + QString::fromLatin1(m.groupId)));
    QQuickItem* group = find(QStringLiteral("group_") + QString::fromLatin1(m.groupId));
    ASSERT_TRUE(group);
    // The move goes through the state before the page lists the row again, hence the wait.
    EXPECT_TRUE(settleUntil([&] { return findVisibleIn(group, "child_" + id) != nullptr; }))
        << "listed under the group it was put in";
    EXPECT_FALSE(isPopupOpen(view, QStringLiteral("groupPickDialog")));
  }
  EXPECT_FALSE(find(QStringLiteral("looseGroup_0"), 300)) << "no expense category is left without a group";

  // The page goes before the scope is detached and the state loaded again, so no item is left
  // bound to a state being replaced. The window is not shown again: only stored data is checked
  // from here.
  view.setSource(QUrl());
  settle(100);
  VomaScope::attach(nullptr);
  loadState();
  s().opening().requestBook(bookId);
  ASSERT_TRUE(settleUntil([&] { return s().currentBookId == bookId && s().bookContentsReady(bookId); }));
  // An id that was lost would read as no parent in this map and so fail the comparison.
  std::map<std::string, std::optional<std::string>> parents;
  for (const Category& each : s().categoriesOf(bookId)) parents[each.id] = each.parentId;
  EXPECT_EQ(parents["loose"], "Q");
  EXPECT_EQ(parents["orphan"], "P");
  EXPECT_EQ(parents["crossed"], "P") << "left as it was";
}

}  // namespace
}  // namespace voma::tests
