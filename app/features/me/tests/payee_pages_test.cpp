// The reimbursement payee pages, reached from the Me page: how a payee's title
// masks its name and account, adding one (a blank institution refused), editing
// one in place, and a save that fails.
#include <QImage>
#include <QImageReader>
#include <QBuffer>

#include "features/me/payee_editor.h"
#include "features/me/payee_list.h"
#include "features/me/tests/me_fixture.h"
#include "state/user_choices.h"

namespace voma::tests {
namespace {

// Checks the masking of payee titles as a plain function, then adds, edits and deletes payees
// through the pages opened from the Me page. Tests that need existing payees store them through
// the state before the list opens, with ids that also name their cards. A save closes the editor
// when it succeeds and leaves it open when it is refused or fails, so the tests wait on that page
// and then read s().reimbursePayees. Between two visits to the editor they let it slide away
// first.
TEST(PayeeTitles, TheNameAndTheAccountShowMaskedAfterTheInstitution) {
  // A name shows as two stars and its last character, an account as four stars and its last four.
  // "Ann Lee" gives "**e", and "12" is too short to cut and appears whole after the stars. Blanks
  // at the ends do not count, and a blank name or account drops its part together with the dot
  // before it. The last character is a whole one, not a byte, as the Chinese name shows.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Ann Lee", "00012345", " · **e · ****2345"},
      {"", "", ""},
      {"   ", "12", " · ****12"},
      {" 李雷 ", "", " · **雷"},
      {"Bo", " 6222 0000 1111 ", " · **o · ****1111"},
  };
  for (const auto& [name, account, masked] : cases) {
    ReimbursePayee payee;
    // Never part of the expected text, since the function returns just what follows the
    // institution.
    payee.institution = "Bank";
    payee.name = name;
    payee.account = account;
    EXPECT_EQ(ReimbursePayeeList::maskedPartsOf(payee), QString::fromUtf8(masked)) << name << "/" << account;
  }
}

class PayeePagesTest : public MeFixture {
 protected:
  void openPayees() { ASSERT_NO_FATAL_FAILURE(openFromMe("openPayees", "payeesPage")); }
  void addPayee(const char* id, const char* institution, const char* name) {
    ReimbursePayee payee;
    payee.id = id;
    payee.institution = institution;
    payee.name = name;
    payee.account = "00012345";
    // Runs the save to its end, so the payee is in the list before the page opens.
    runToEnd(s().choices().saveReimbursePayee(payee));
  }
  std::vector<std::string> storedIds() {
    std::vector<std::string> ids;
    for (const ReimbursePayee& payee : s().reimbursePayees) ids.push_back(payee.id);
    return ids;
  }
  ReimbursePayeeEditor* editor() { return view.rootObject()->findChild<ReimbursePayeeEditor*>("payeeEditor"); }
  void typeInto(const char* field, const QString& text) {
    QQuickItem* item = find(QString::fromLatin1(field));
    ASSERT_TRUE(item) << field;
    // Cleared first, so the typed text replaces what the field held, such as the blanks from a
    // refused save.
    item->setProperty("text", QString());
    ASSERT_NO_FATAL_FAILURE(type(item, text));
  }
};

TEST_F(PayeePagesTest, ABlankInstitutionIsRefusedAndAFilledPayeeIsListedMasked) {
  ASSERT_NO_FATAL_FAILURE(openPayees());
  EXPECT_TRUE(shown("noPayees"));
  ASSERT_NO_FATAL_FAILURE(openBy("addPayee", "payeeEditPage"));
  // Blanks rather than nothing, to show that the text is trimmed before it is judged.
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeInstitutionField", "   "));
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeNameField", "Ann Lee"));
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeAccountField", "00012345"));
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeNoteField", "   "));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  EXPECT_TRUE(s().reimbursePayees.empty());
  // Comparing the whole list also proves that there was a single notice.
  EXPECT_EQ(notices(), std::vector<QString>{QStringLiteral("Enter the receiving institution and payee name")});
  EXPECT_TRUE(shown("payeeEditPage")) << "the input stays";
  ASSERT_TRUE(settleUntil([&] { return notices().empty(); })) << "the notice over the bar goes by itself";

  // Only the institution is typed again. Name and account come from the refused attempt, and the
  // masked text checked on the card below depends on them.
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeInstitutionField", " City Bank "));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  ASSERT_TRUE(settleUntil([&] { return !shown("payeeEditPage"); }));
  ASSERT_EQ(s().reimbursePayees.size(), 1u);
  // Refers into the state's own list, so it holds only as long as that list is not changed.
  const ReimbursePayee& saved = s().reimbursePayees[0];
  EXPECT_EQ(saved.institution, "City Bank");
  EXPECT_EQ(saved.note, "") << "a note of blanks is stored empty";
  EXPECT_TRUE(saved.id.starts_with("payee-"));
  // The card's name is "payee_" and the id, and the id made for a new payee itself starts with
  // "payee-".
  QQuickItem* card = find(QString::fromStdString("payee_" + saved.id));
  ASSERT_TRUE(card);
  EXPECT_EQ(findVisibleIn(card, QStringLiteral("payeeInstitution"))->property("text").toString(), "City Bank");
  EXPECT_EQ(findVisibleIn(card, QStringLiteral("payeeMasked"))->property("text").toString(),
            QStringLiteral(" · **e · ****2345"));
  EXPECT_FALSE(findVisibleIn(card, QStringLiteral("payeeNote"))) << "no note line for an empty note";
}

TEST_F(PayeePagesTest, AnEditKeepsThePayeesIdAndPlace) {
  addPayee("p1", "First Bank", "Ann Lee");
  addPayee("p2", "Second Bank", "Bo Li");
  ASSERT_NO_FATAL_FAILURE(openPayees());
  ASSERT_NO_FATAL_FAILURE(openBy("payee_p1", "payeeEditPage"));
  EXPECT_EQ(textOf("payeeInstitutionField"), QStringLiteral("First Bank"));
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeNoteField", "rent"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  ASSERT_TRUE(settleUntil([&] { return !shown("payeeEditPage"); }));
  // The same two ids in the same order show that the edit replaced the entry where it stood and
  // did not add one at the end.
  EXPECT_EQ(storedIds(), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(s().reimbursePayees[0].note, "rent");
  // A field that was not touched in the editor has to come through the save unchanged.
  EXPECT_EQ(s().reimbursePayees[0].name, "Ann Lee");
  settle(500);  // the editor slides away

  ASSERT_NO_FATAL_FAILURE(openBy("payee_p2", "payeeEditPage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("deletePayee"));
  ASSERT_TRUE(settleUntil([&] { return !shown("payeeEditPage"); }));
  EXPECT_EQ(storedIds(), std::vector<std::string>{"p1"});
}

TEST_F(PayeePagesTest, AFailedSaveKeepsThePageAndLetsTheUserSaveAgain) {
  ASSERT_NO_FATAL_FAILURE(openPayees());
  ASSERT_NO_FATAL_FAILURE(openBy("addPayee", "payeeEditPage"));
  ASSERT_TRUE(editor());
  int attempts = 0;
  ReimbursePayeeEditor::Calls calls;
  calls.save = [&](ReimbursePayee) -> QCoro::Task<> {
    ++attempts;
    throw std::runtime_error("disk full");
    // Not reached, but needed to make the lambda a coroutine, so that the failure arrives through
    // the awaited task as it would from a real save.
    co_return;
  };
  editor()->setCalls(calls);
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeInstitutionField", "City Bank"));
  ASSERT_NO_FATAL_FAILURE(typeInto("payeeNameField", "Ann Lee"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(notices(), std::vector<QString>{QStringLiteral("The reimbursement account was not saved. Try again.")});
  EXPECT_TRUE(shown("payeeEditPage"));
  QQuickItem* save = find(QStringLiteral("savePayee"));
  ASSERT_TRUE(save);
  // The button has to be usable again after the failure, or the second attempt below could not
  // start.
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(textOf("payeeNameField"), QStringLiteral("Ann Lee"));
  // Waits for the first notice to go before saving again. Nothing is typed in between, so the
  // second attempt also relies on the kept input.
  ASSERT_TRUE(settleUntil([&] { return notices().empty(); }));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  EXPECT_EQ(attempts, 2);
}

TEST_F(PayeePagesTest, APickedPictureIsStoredShrunkAndARemovedOneIsGone) {
  addPayee("p1", "First Bank", "Ann Lee");
  const QString photo = dir.filePath(QStringLiteral("code.png"));
  // Twice as wide as high and larger than the stored form: 3200 by 1600 has to come out as 1600 by
  // 800, halved with its proportions kept.
  QImage big(3200, 1600, QImage::Format_RGB32);
  big.fill(Qt::white);
  ASSERT_TRUE(big.save(photo));
  ASSERT_NO_FATAL_FAILURE(openPayees());
  ASSERT_NO_FATAL_FAILURE(openBy("payee_p1", "payeeEditPage"));
  ASSERT_TRUE(editor());
  editor()->pickImage(photo);  // what the file dialog hands over
  ASSERT_TRUE(settleUntil([&] { return shown("payeeImage"); }));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  ASSERT_TRUE(settleUntil([&] { return !shown("payeeEditPage"); }));
  ASSERT_TRUE(s().reimbursePayees[0].image.has_value());
  QByteArray stored = QByteArray::fromStdString(*s().reimbursePayees[0].image);
  // The buffer works on the array it points to, so the copy must outlive it. The reader opens the
  // buffer itself and reports the size of the stored picture.
  QBuffer buffer(&stored);
  EXPECT_EQ(QImageReader(&buffer).size(), QSize(1600, 800));

  settle(500);
  ASSERT_NO_FATAL_FAILURE(openBy("payee_p1", "payeeEditPage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("removePayeeImage"));
  // The picture leaves the page at once; the stored payee is checked after the save.
  EXPECT_FALSE(shown("payeeImage"));
  ASSERT_NO_FATAL_FAILURE(clickNamed("savePayee"));
  ASSERT_TRUE(settleUntil([&] { return !shown("payeeEditPage"); }));
  EXPECT_FALSE(s().reimbursePayees[0].image.has_value());
}

}  // namespace
}  // namespace voma::tests
