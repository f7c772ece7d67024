// The category editor: what it starts with, what it keeps of a name, and that a
// category in use stays, with the notice, while the dialog stays open.
#include "features/book/category_editor.h"
#include "features/book/tests/book_page_fixture.h"

namespace voma::tests {
namespace {

// Adds the expense group P with e1 and e2, and the income category bare with no icon. Most tests
// set up a CategoryEditor directly and go through save, which turns its finished signal into a
// return value; the others open the dialog and click. Either way the outcome is read from the
// state's categories.
class CategoryEditorTest : public BookPageFixture {
 protected:
  void SetUp() override {
    BookPageFixture::SetUp();
    addCategory("P", TxType::expense, true);
    addCategory("e1", TxType::expense, false, "P").icon = "food";
    addCategory("e2", TxType::expense, false, "P");
    addCategory("bare", TxType::income).icon = "";
  }

  // The reference points into the vector and is good only until the next category is added, so use
  // it at once, as SetUp does for the icons. The name differs from the id, so a test can tell
  // which of the two it was given.
  Category& addCategory(std::string id, TxType type, bool isParent = false,
                        std::optional<std::string> parentId = std::nullopt) {
    Category category;
    category.id = id;
    category.bookId = bookId;
    category.name = "Name " + id;
    category.type = type;
    category.color = 0xff4a6fa5;
    category.isParent = isParent;
    category.parentId = std::move(parentId);
    s().categories.push_back(category);
    s().markIdsStale();
    return s().categories.back();
  }
  // Null when there is no such category, which the tests use to see that one was deleted. Ask
  // again after a change: the pointer leads into the vector.
  const Category* category(const std::string& id) {
    for (const Category& each : s().categories) {
      if (each.id == id) return &each;
    }
    return nullptr;
  }
  // Saves through the editor; the result it closed with, or nothing when it stayed open.
  std::optional<QVariant> save(CategoryEditor& editor, const QString& name) {
    std::optional<QVariant> result;
    QObject::connect(&editor, &CategoryEditor::finished, [&](const QVariant& value) { result = value; });
    editor.save(name, QStringLiteral("coffee"), 0xff6b8f8a);
    // Running out of time is a valid outcome here: an editor that refuses or ignores the save
    // never reports finished, and the result stays empty.
    settleUntil([&] { return result.has_value(); }, 300);
    return result;
  }
};

// One row of inputs and the values expected from them. An empty id or an empty draft means that
// input is not given.
struct StartCase {
  const char* what;
  const char* locale;
  int type;
  const char* categoryId;
  const char* parentId;
  QVariantMap draft;
  const char* title;
  qint64 color;
  const char* icon;
  const char* name;
  bool canDelete;
};

TEST_F(CategoryEditorTest, WhatTheEditorStartsWith) {
  // Neither draft is stored, so neither can be deleted. The name decides the title: a draft with a
  // name is being edited, one with a blank name is being added, here under its parent.
  const QVariantMap named{{"name", "Rent"}, {"icon", "home"}, {"color", 0xff8b7355}, {"type", 0}};
  const QVariantMap fresh{{"name", ""}, {"icon", "other"}, {"color", 0xff1f8a5b}, {"type", 1}, {"parentId", "P"}};
  const StartCase cases[] = {
      {"new expense", "en", 0, "", "", {}, "Add category", 0xffc45c4a, "other", "", false},
      {"new income", "en", 1, "", "", {}, "Add category", 0xff1f8a5b, "other", "", false},
      {"new level-2", "ru", 0, "", "P", {}, "Добавить категорию 2 уровня", 0xffc45c4a, "other", "", false},
      {"stored", "zh", 0, "e1", "", {}, "修改分类", 0xff4a6fa5, "food", "Name e1", true},
      {"stored without icon", "en", 1, "bare", "", {}, "Edit category", 0xff4a6fa5, "", "Name bare", true},
      {"named draft", "en", 0, "", "", named, "Edit category", 0xff8b7355, "home", "Rent", false},
      {"fresh draft under a parent", "en", 0, "", "", fresh, "Add level-2 category", 0xff1f8a5b, "other", "", false},
  };
  // A stored category brings its own name, colour and icon, and an icon stored empty stays empty
  // instead of becoming "other". A new one starts with a colour that depends on the type. A
  // draft's values win over what the type would give: the last row passes type 0 but keeps the
  // draft's colour.
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    CategoryEditor editor;
    editor.setLocaleName(QString::fromLatin1(c.locale));
    editor.setType(c.type);
    editor.setCategoryId(QString::fromLatin1(c.categoryId));
    editor.setParentId(QString::fromLatin1(c.parentId));
    if (!c.draft.isEmpty()) editor.setDraft(c.draft);
    EXPECT_EQ(editor.title(), QString::fromUtf8(c.title));
    EXPECT_EQ(editor.initialColor(), c.color);
    EXPECT_EQ(editor.initialIcon(), QString::fromLatin1(c.icon));
    EXPECT_EQ(editor.initialName(), QString::fromUtf8(c.name));
    EXPECT_EQ(editor.canDelete(), c.canDelete);
  }
}

struct NameCase {
  const char* typed;
  const char* kept;  // empty: nothing saved
};

TEST_F(CategoryEditorTest, ANewNameIsTrimmedAndCutToTwentyUnitsOnSave) {
  // The limit counts width, not characters. "Household and travel" is 20 Latin letters and spaces
  // at one unit each; in the second row 10 of the 13 Chinese characters are kept, at two units
  // each.
  const NameCase cases[] = {
      {"  Household and travel expenses  ", "Household and travel"},
      {"我们家的日常开销和旅行账本", "我们家的日常开销和旅"},
      {"   ", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t before = s().categories.size();
    CategoryEditor editor;
    editor.setParentId(QStringLiteral("P"));
    const std::optional<QVariant> result = save(editor, QString::fromUtf8(c.typed));
    if (std::string(c.kept).empty()) {
      EXPECT_FALSE(result) << "a blank name saves nothing";
      // The count shows that nothing was stored either, not just that the editor stayed open.
      EXPECT_EQ(s().categories.size(), before);
      continue;
    }
    ASSERT_TRUE(result);
    // For a new category the editor closes with the id it was given, which is the way to find it
    // here.
    const Category* added = category(result->toString().toStdString());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, c.kept);
    EXPECT_EQ(added->parentId, std::optional<std::string>("P"));
    EXPECT_EQ(added->icon, "coffee");
    EXPECT_EQ(added->color, 0xff6b8f8a);
  }
}

TEST_F(CategoryEditorTest, AnEditKeepsTheClampedNameAndADraftIsHandedBackUnstored) {
  CategoryEditor stored;
  stored.setCategoryId(QStringLiteral("e1"));
  const std::optional<QVariant> saved = save(stored, QStringLiteral("Groceries and household goods"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->toString(), QStringLiteral("e1"));
  // The cut is made at the unit, not at a word: "Groceries and " takes 14 units and leaves 6 for
  // "househ".
  EXPECT_EQ(category("e1")->name, "Groceries and househ");

  const std::size_t before = s().categories.size();
  CategoryEditor draft;
  // The id belongs to the caller and is not known to the state. The editor hands back a map with
  // this id and the edited values, where a stored category gives just its id.
  draft.setDraft({{"id", "w1"}, {"name", ""}, {"icon", "other"}, {"color", 0xff1f8a5b}, {"type", 1}});
  const std::optional<QVariant> edited = save(draft, QStringLiteral(" Tips "));
  ASSERT_TRUE(edited);
  const QVariantMap copy = edited->toMap();
  EXPECT_EQ(copy.value("id").toString(), QStringLiteral("w1"));
  EXPECT_EQ(copy.value("name").toString(), QStringLiteral("Tips"));
  EXPECT_EQ(copy.value("icon").toString(), QStringLiteral("coffee"));
  EXPECT_EQ(copy.value("color").toLongLong(), 0xff6b8f8a);
  EXPECT_EQ(s().categories.size(), before) << "a draft stores nothing";
}

TEST_F(CategoryEditorTest, ACategoryInUseStaysWithTheNoticeAndTheDialogStaysOpen) {
  Tx entry;
  entry.id = "t1";
  entry.bookId = bookId;
  entry.amountCents = 100;
  entry.categoryId = "e1";
  entry.accountId = "cash";
  // This entry is what makes e1 used; e2 stays unused for the second half of the test.
  s().transactions.push_back(entry);
  show();
  run(QStringLiteral("CategoryEdits.showCategoryEditor(pageHost, 0, 'e1')"));
  ASSERT_TRUE(popupOpen("categoryEditor"));
  EXPECT_EQ(find("categoryNameField")->property("text").toString(), QStringLiteral("Name e1"));
  click(find("deleteCategory"));
  EXPECT_TRUE(category("e1")) << "the category stays";
  EXPECT_TRUE(isPopupOpen(view, "categoryEditor")) << "the dialog stays open";
  EXPECT_EQ(notices(), std::vector<QString>{QStringLiteral("This category is used by entries and cannot be deleted.")});

  click(find("cancelCategory"));
  EXPECT_FALSE(isPopupOpen(view, "categoryEditor"));
  // A level-2 category nothing uses goes, and the dialog with it.
  run(QStringLiteral("CategoryEdits.showCategoryEditor(pageHost, 0, 'e2')"));
  // For an unused category the editor deletes without a further question, and the dialog closes by
  // itself.
  click(find("deleteCategory"));
  settleUntil([&] { return category("e2") == nullptr; }, 1000);
  EXPECT_FALSE(category("e2"));
  settle(300);
  EXPECT_FALSE(isPopupOpen(view, "categoryEditor"));
}

// The right to manage lost while the editor was open: nothing is stored, the
// editor stays, and the refusal is said.
TEST_F(CategoryEditorTest, ASaveOrDeleteTheStateRefusesStaysOpenWithAFailure) {
  ASSERT_NO_FATAL_FAILURE(stopManaging());
  struct Case {
    const char* what;
    const char* categoryId;
    bool remove;
  };
  const Case cases[] = {{"add", "", false}, {"edit", "e1", false}, {"delete", "e2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CategoryEditor editor;
    // For "add" the id is empty, which leaves the editor making a new category.
    editor.setCategoryId(QString::fromLatin1(c.categoryId));
    QStringList refused;
    QObject::connect(&editor, &CategoryEditor::refused, [&](const QString& notice) { refused << notice; });
    const std::size_t before = s().categories.size();
    if (c.remove) {
      editor.remove();
      settle(100);
    } else {
      // The save helper waits its full time here, so a late finish would still be noticed.
      EXPECT_FALSE(save(editor, QStringLiteral("Other")).has_value()) << "the dialog stays open";
    }
    EXPECT_EQ(s().categories.size(), before);
    // The list is new for each case, so this means exactly one notice per attempt.
    EXPECT_EQ(refused, QStringList{QStringLiteral("No permission")});
  }
  // The counts above cannot show a changed name, so the refused edit is checked here.
  EXPECT_EQ(category("e1")->name, "Name e1");
}

TEST_F(CategoryEditorTest, SaveIsOffForABlankNameAndTheNameIsPlainText) {
  show();
  run(QStringLiteral("CategoryEdits.showCategoryEditor(pageHost, 1)"));
  QQuickItem* save = find("saveCategory");
  ASSERT_TRUE(save);
  EXPECT_FALSE(save->property("enabled").toBool());
  // Spaces alone do not count as a name, so the button has to stay off just as for an empty field.
  type(find("categoryNameField"), QStringLiteral("  "));
  EXPECT_FALSE(save->property("enabled").toBool());
  type(find("categoryNameField"), QStringLiteral("<b>Tips</b>"));
  EXPECT_TRUE(save->property("enabled").toBool());
  // As plain text, markup in a title is shown as typed instead of being rendered.
  EXPECT_EQ(find("categoryEditorTitle")->property("textFormat").toInt(), Qt::PlainText);
}

}  // namespace
}  // namespace voma::tests
