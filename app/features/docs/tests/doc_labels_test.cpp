/*
 * Pins the texts, colours and sizes with which documents, approval steps, roles, categories and
 * amounts are shown. The tests hand small hand-built values, with the texts of a language where
 * wording matters, to one helper and compare the result with a literal, so a reworded translation
 * or a changed colour has to be changed here too. Much of the checking is about fallbacks: an
 * unknown kind, an event without files, a renamed role, a category without a name, an amount
 * without an account. No fixture is used, so the tests do not depend on their order.
 */
#include "features/docs/doc_labels.h"
#include "domain/docs/tests/doc_samples.h"

#include <gtest/gtest.h>

namespace voma {
namespace {

using tests::fileNamed;
using tests::revised;

TEST(DocLabels, PushKindsNameTheirDocuments) {
  const AppLocalizations& en = lookupAppLocalizations("en");
  EXPECT_EQ(docPushKindLabel(en, "payment"), QString("Payment"));
  EXPECT_EQ(docPushKindLabel(en, "payment_corp"), QString("Corporate payment"));
  EXPECT_EQ(docPushKindLabel(en, "reimburse"), QString("Reimburse"));
  // An unknown kind gives no value instead of an empty label, so a caller can tell the two apart.
  EXPECT_EQ(docPushKindLabel(en, "lunch"), std::nullopt);
  EXPECT_EQ(docPushKindLabel(lookupAppLocalizations("zh"), "payment_corp"), QString("对公付款"));
}

TEST(DocLabels, ASubmissionWithoutFilesShowsTheDocuments) {
  BookDoc doc;
  doc.files = {fileNamed("d1"), fileNamed("d2"), fileNamed("d3")};
  BookDocEvent submit;
  submit.action = "submit";
  // The submit event has no files of its own, so the document's three stand in. Once it has two,
  // only those two are returned, not five.
  EXPECT_EQ(docEventFiles(doc, submit).size(), 3u);
  submit.files = {fileNamed("e1"), fileNamed("e2")};
  EXPECT_EQ(docEventFiles(doc, submit), submit.files);
  BookDocEvent reject;
  reject.action = "reject";
  // The fallback does not reach a rejection: the document still has three files, yet the result is
  // empty.
  EXPECT_TRUE(docEventFiles(doc, reject).empty());
}

TEST(DocLabels, StatusTones) {
  EXPECT_EQ(docStatusTone(BookDocStatus::returned, false), docStatusTone(BookDocStatus::rejected, false));
  EXPECT_EQ(docStatusTone(BookDocStatus::returned, true), docStatusTone(BookDocStatus::rejected, true));
  // The parentheses around the braced value keep the macro from splitting its argument at the
  // comma.
  EXPECT_EQ(docStatusTone(BookDocStatus::pending, false), (DocTone{0xFFD5DDE6, 0xFF516070}));
  EXPECT_EQ(docStatusTone(BookDocStatus::voided, true), (DocTone{0xFF4A3E3C, 0xFFE4D4D2}));
  EXPECT_NE(docStatusTone(BookDocStatus::done, false), docStatusTone(BookDocStatus::done, true));
}

TEST(DocLabels, StepsInEveryLanguage) {
  for (const char* language : {"en", "ru", "zh"}) {
    const AppLocalizations& texts = lookupAppLocalizations(language);
    // The step types are listed by hand, so a new enumerator is not covered until it is added
    // here.
    for (DocStepType type : {DocStepType::approve, DocStepType::ownerApprove, DocStepType::prepare,
                             DocStepType::dunning, DocStepType::cashier}) {
      EXPECT_FALSE(docStepLabel(texts, type).isEmpty()) << language << " " << docStepTypeName(type);
    }
  }
  EXPECT_EQ(docStepLabel(lookupAppLocalizations("en"), DocStepType::ownerApprove), QString("Owner approval"));
}

TEST(DocLabels, SeededRolesAreTitledUntilRenamed) {
  const AppLocalizations& en = lookupAppLocalizations("en");
  PermissionGroup group;
  group.id = "pg-b1-accountant";
  group.name = "会计";
  EXPECT_EQ(permGroupTitle(en, group), QString("Accountant"));
  EXPECT_EQ(permGroupTitle(lookupAppLocalizations("zh"), group), QString("会计"));
  // Only a seeded name is translated. Under the same id, "Books" counts as the user's own wording
  // and reads the same in all three languages.
  group.name = "Books";
  for (const char* language : {"en", "ru", "zh"}) {
    EXPECT_EQ(permGroupTitle(lookupAppLocalizations(language), group), QString("Books")) << language;
  }
  group.id = "pg-b1-sub-admin";
  group.name = "管理员";
  EXPECT_EQ(permGroupTitle(en, group), QString("Admin"));
  // The id matters as much as the name: "管理员" became "Admin" under a seeded id, but stays as
  // stored under "g-custom".
  group.id = "g-custom";
  EXPECT_EQ(permGroupTitle(en, group), QString("管理员"));
}

TEST(DocLabels, SeededRoleNotesSpeakTheInterfaceLanguageUntilChanged) {
  const PermissionGroup seeded = seedPermGroups("b1").at(3);  // "report": recording, own entries only
  // The role is picked by its position, so this stops the test if the seeding order changes,
  // before notes of another role are compared.
  ASSERT_EQ(seedPermKeyOf(seeded.id), "report");
  const struct {
    const char* language;
    std::string note;
    const char* shown;
  } cases[] = {
      {"en", seeded.note, "Records every type, sees only own entries; cannot edit or delete."},
      {"ru", seeded.note, "Записывает все типы, видит только свои записи; не может изменять и удалять."},
      {"zh", seeded.note, "能记全部类型，只能看自己的流水，不能改、不能删。"},
      {"en", "Only the shop's till", "Only the shop's till"},
      {"ru", "", ""},
  };
  // The seeded note is translated, an edited one is shown as typed, and an emptied one stays empty
  // instead of getting the seeded text back.
  for (const auto& c : cases) {
    PermissionGroup group = seeded;
    group.note = c.note;
    EXPECT_EQ(permGroupNote(lookupAppLocalizations(c.language), group), QString::fromUtf8(c.shown)) << c.language;
  }
  PermissionGroup custom = seeded;
  custom.id = "g-custom";
  EXPECT_EQ(permGroupNote(lookupAppLocalizations("en"), custom), QString::fromStdString(seeded.note))
      << "a role of the user's own is shown as stored";
}

TEST(DocLabels, CategoryPathAndAmountCode) {
  Category taxi;
  taxi.name = "Taxi";
  Category travel;
  travel.name = "Travel";
  Category unnamed;
  // The category comes first in the call but last in the path. An unnamed parent drops out with
  // its hyphen, while a missing or unnamed category empties the whole path, even with a named
  // parent.
  EXPECT_EQ(docCategoryPath(taxi, travel), QString("Travel-Taxi"));
  EXPECT_EQ(docCategoryPath(taxi, unnamed), QString("Taxi"));
  EXPECT_EQ(docCategoryPath(unnamed, travel), QString());
  EXPECT_EQ(docCategoryPath(std::nullopt, travel), QString());

  Account usd;
  usd.currency = "USD";
  // Only the advance takes the account's currency here. The reimbursement keeps the book's CNY
  // despite the USD account, and an advance without an account falls back to CNY.
  EXPECT_EQ(docAmountCode(usd, "CNY", BookDocKind::advance), QString("USD"));
  EXPECT_EQ(docAmountCode(usd, "CNY", BookDocKind::reimburse), QString("CNY"));
  EXPECT_EQ(docAmountCode(std::nullopt, "CNY", BookDocKind::advance), QString("CNY"));
}

TEST(DocLabels, AHeadlineAmountIsRaisedMoreOnADesktop) {
  struct Row {
    std::optional<int> base;
    bool desktop;
    int size;
  };
  // A given base of 22 becomes 26 on a desktop. Without a base the size is 20 there and 18
  // elsewhere.
  for (const Row& row : {Row{std::nullopt, true, 20}, Row{std::nullopt, false, 18}, Row{22, true, 26}}) {
    EXPECT_EQ(docAmountTextStyle(row.base, row.desktop).pixelSize, row.size) << row.base.value_or(0) << row.desktop;
  }
  EXPECT_TRUE(runsOnDesktop()) << "the builds that run these tests are desktop ones";
}

}  // namespace
}  // namespace voma
