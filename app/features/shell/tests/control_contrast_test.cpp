// Dialogs, popups and menus of the shell and of the "Me" pages, opened in the
// running window in the light and the dark theme, show their text in a colour
// that stands out from what lies behind it (a contrast of at least 4.5:1),
// whether a page styled the control or the toolkit draws it.
#include "features/shell/tests/popup_contrast_fixture.h"
#include "state/pending.h"

namespace voma::tests {
namespace {

class ControlContrastTest : public PopupContrastFixture {};

// The check itself: a faint text is found whether a page drew it or the toolkit's
// own delegates did, and it is judged against what is really painted behind it.
TEST_F(ControlContrastTest, TheCheckFindsTextTooCloseToItsGround) {
  const struct {
    const char* what;
    const char* qml;
    const char* faint;
  } cases[] = {
      {"a text of a page", "Popup { background: Rectangle { color: '#202020' } "
                           "contentItem: Text { text: 'faint'; color: '#252525' } }",
       "faint"},
      {"a menu item drawn by the toolkit",
       "Menu { palette.base: '#202020'; palette.text: '#2a2a2a'; MenuItem { text: 'faint item' } }", "faint item"},
      {"a button of a button box drawn by the toolkit",
       "Dialog { palette.window: 'white'; palette.windowText: 'black'; palette.button: '#202020'; "
       "palette.buttonText: '#2a2a2a'; standardButtons: Dialog.Ok; contentItem: Text { text: 'body' } }",
       "OK"},
      {"a text over a parent drawn on top of its lower child",
       "Popup { background: Rectangle { color: '#202020'; Rectangle { z: -1; anchors.fill: parent; color: 'white' } } "
       "contentItem: Text { text: 'faint'; color: '#2a2a2a' } }",
       "faint"},
  };
  ASSERT_NO_FATAL_FAILURE(show(1280));
  setDark(false);
  for (const auto& each : cases) {
    QString qml = QString::fromLatin1(each.qml);
    qml.insert(qml.indexOf('{') + 1, QStringLiteral(" objectName: 'underTest'; parent: Overlay.overlay; "));
    run(QStringLiteral("Qt.createQmlObject(\"import QtQuick; import QtQuick.Controls; %1\", navigator).open()").arg(qml));
    ASSERT_TRUE(popupOpen(QStringLiteral("underTest"))) << each.what;
    settle(400);
    const QStringList found = lowContrast(QString::fromLatin1(each.what));
    const QString faint = QStringLiteral("\"%1\"").arg(QString::fromLatin1(each.faint));
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const QString& f) { return f.contains(faint); }))
        << each.what << ": " << found.join('\n').toStdString();
    EXPECT_TRUE(std::all_of(found.begin(), found.end(), [&](const QString& f) { return f.contains(faint); }))
        << each.what << ": " << found.join('\n').toStdString();
    closePopups();
  }
}

// The question the entry sheet asks in a book without accounts, a toolkit dialog
// that no page styles, opened by the button the user presses.
TEST_F(ControlContrastTest, TheNoAccountQuestionIsReadableInBothThemes) {
  std::erase_if(s().accounts, [&](const Account& a) { return a.bookId == s().currentBookId; });
  ASSERT_NO_FATAL_FAILURE(show(1280));
  ASSERT_NO_FATAL_FAILURE(checkAll({{"noAccountDialog", [&] { clickNamed("composeButton"); }}}));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ControlContrastTest, TheBookDrawerIsReadableInNarrowAndWideWindows) {
  for (const int width : {420, 1280}) {
    ASSERT_NO_FATAL_FAILURE(show(width));
    const char* opener = width < 840 ? "bookHeaderName" : "railBookName";
    ASSERT_NO_FATAL_FAILURE(checkAll({{"bookDrawer", [&] { clickNamed(opener); }}}));
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ControlContrastTest, TheMePagePromptsAreReadableInBothThemes) {
  ASSERT_NO_FATAL_FAILURE(show(420));
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"languageDialog", [&] { clickNamed("languageRow"); }},
          {"avatarSheet", [&] { clickNamed("profileAvatar"); }},
          {"namePrompt", [&] { clickNamed("profileName"); }},
      },
      [&] { openMe(); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ControlContrastTest, TheAppSecurityPageQuestionsAreReadableInBothThemes) {
  enableLock();
  ASSERT_NO_FATAL_FAILURE(checkAll(
      {
          {"graceDialog", [&] { clickNamed("graceRow"); }},
          {"wipeQuestion", [&] { clickNamed("wipeSwitch"); }},
      },
      [&] { openFromMe("openAppSecurity", "appLockSettingsPage"); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(ControlContrastTest, TheSavedCloudsQuestionIsReadableInBothThemes) {
  s().savedClouds = {SavedCloud{"cloud-2", "Spare", "https://spare.example:8443", "pin-b", "tok", ""}};
  ASSERT_NO_FATAL_FAILURE(checkAll({{"savedCloudRemoveQuestion", [&] { clickNamed("savedCloudRemove"); }}},
                                   [&] { openFromMe("openClouds", "savedCloudsPage"); }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The program asks by itself when a book was deleted on another device.
TEST_F(ControlContrastTest, TheRemovedBookDialogIsReadableInBothThemes) {
  for (const bool dark : {false, true}) {
    runToEnd(s().catalog().addBook(NewBookOptions{.name = "Trip", .baseCurrency = "EUR"}));
    const std::string trip = s().books.back().id;
    ASSERT_NO_FATAL_FAILURE(show(1280));
    setDark(dark);
    Pending removal = Pending::start([&]() -> QCoro::Task<> { co_await s().catalog().deleteBookHere(trip); });
    ASSERT_TRUE(popupOpen(QStringLiteral("removedBookDialog")));
    settle(400);
    faults << lowContrast(QStringLiteral("removedBookDialog (%1)").arg(themeName(dark)));
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("removedBookDialog"));
    ASSERT_NO_FATAL_FAILURE(click(dialog->property("okButton").value<QQuickItem*>()));
    ASSERT_TRUE(settleUntil([&] { return removal.isDone(); }));
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The share channel of the system hands files over while the program runs; the
// questions it then asks are opened the way the shell opens them on its word.
TEST_F(ControlContrastTest, TheShareQuestionsAreReadableInBothThemes) {
  runToEnd(s().catalog().addBook(NewBookOptions{.name = "Trip", .baseCurrency = "EUR"}));
  const QStringList books{QString::fromStdString(bookId), QString::fromStdString(s().books.back().id)};
  auto ask = [&](const char* dialog, const QVariant& what) {
    QObject* found = view.rootObject()->findChild<QObject*>(QString::fromLatin1(dialog));
    ASSERT_TRUE(found) << dialog;
    QMetaObject::invokeMethod(found, "ask", Q_ARG(QVariant, what));
  };
  ASSERT_NO_FATAL_FAILURE(show(1280));
  ASSERT_NO_FATAL_FAILURE(checkAll({
      {"shareBookDialog", [&] { ask("shareBookDialog", books); }},
      {"shareEmptyBatchDialog", [&] { ask("shareEmptyBatchDialog", QStringLiteral("tooLarge")); }},
  }));
  EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

}  // namespace
}  // namespace voma::tests
