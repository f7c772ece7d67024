// The owner device page in the real frame, on the loopback sync server: the first
// warning gates everything, a device needs a name, and a device over the limit
// is refused with its reason while the page keeps scanning.
#include "features/invite/tests/two_state_pages.h"
#include "features/invite/owner_device_add.h"
#include "l10n/app_localizations.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Runs the page on A's state; B and freshly minted devices only supply cards. setUpBook has to
// come before openOwnerPage, which writes bookId_ into the page's properties. The dialog getters
// return null when the dialog does not open in time, so tests assert on them before use.
class OwnerDevicePageTest : public TwoStatePages {
 protected:
  void openOwnerPage() {
    ASSERT_NO_FATAL_FAILURE(openPage(QStringLiteral("invite/OwnerDevicePage.qml"),
                                     QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(bookId_))));
  }
  void setUpBook() {
    bookId_ = two.cloudBookOnA();
    a().catalog().takeBookFeedback();
    ASSERT_NO_FATAL_FAILURE(onScreen(a()));
  }
  QObject* warning() { return openDialog(QStringLiteral("ownerDeviceWarning")); }
  QObject* naming() { return openDialog(QStringLiteral("ownerDeviceNameDialog")); }
  // The card pasted, and the name dialog answered with the name.
  void addCard(const std::string& card, const QString& name) {
    // A fatal assertion only leaves the function it stands in. The wrapper makes a failure inside
    // enterManually end this helper too, and callers wrap addCard for the same reason.
    ASSERT_NO_FATAL_FAILURE(enterManually(QStringLiteral("owner"), card));
    QObject* dialog = naming();
    ASSERT_TRUE(dialog);
    find("ownerDeviceNameField")->setProperty("text", name);
    press(dialog, "confirmButton");
  }

  std::string bookId_;
};

TEST_F(OwnerDevicePageTest, DecliningTheFirstWarningClosesThePageBeforeAnyScan) {
  ASSERT_NO_FATAL_FAILURE(setUpBook());
  ASSERT_NO_FATAL_FAILURE(openOwnerPage());
  QObject* dialog = warning();
  ASSERT_TRUE(dialog);
  // The button exists already but is disabled, so the warning blocks reading and not merely the
  // view.
  EXPECT_FALSE(find("ownerScanManual")->isEnabled()) << "nothing is read before the warning is confirmed";
  press(dialog, "cancelButton");
  EXPECT_TRUE(settleUntil([&] { return pagesNamed("ownerDevicePage") == 0; }));
}

TEST_F(OwnerDevicePageTest, ANamedDeviceBecomesAnOwnerDeviceAndOneOverTheLimitIsRefused) {
  ASSERT_NO_FATAL_FAILURE(setUpBook());
  ASSERT_NO_FATAL_FAILURE(openOwnerPage());
  press(warning(), "confirmButton");
  ASSERT_NO_FATAL_FAILURE(enterManually(QStringLiteral("owner"), two.b.syncIdentity().card().payload()));
  QObject* dialog = naming();
  ASSERT_TRUE(dialog);
  // Three spaces make a name that is not empty yet blank, which the dialog has to refuse.
  find("ownerDeviceNameField")->setProperty("text", "   ");
  press(dialog, "confirmButton");
  // Gives the dialog time to close if it were going to, so that finding it still open below means
  // something.
  settle(100);
  EXPECT_TRUE(find("ownerDeviceNameError")) << "a blank name is no name";
  EXPECT_TRUE(dialog->property("opened").toBool());
  find("ownerDeviceNameField")->setProperty("text", "Phone");
  EXPECT_FALSE(find("ownerDeviceNameError", 100)) << "typing clears the error";
  press(dialog, "confirmButton");
  ASSERT_TRUE(settleUntil([&] { return pagesNamed("ownerDevicePage") == 0; }, 20000));
  const std::vector<OwnerDevice> devices = a().members().ownerDevicesOf(bookId_);
  // One row for B's device. The vector is a copy held by the test, so devices[0] stays valid while
  // the state's own rows grow below.
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "Phone");

  // With the book's owner devices at their limit, a further card is refused and the page scans on.
  std::vector<OwnerDevice>& rows = AppStateTestAccess{a()}.ownerDevices();
  // n runs over 2, 3 and 4, so three rows join the one already there and make four. They are
  // written straight into the state, without the server.
  for (int n = 2; n <= 4; ++n) {
    OwnerDevice more = devices[0];
    more.id = "od-more-" + std::to_string(n);
    // Each row gets a sync id of its own, as copies of one device would not stand for different
    // devices.
    more.cloudId = mintSyncDevice().id;
    rows.push_back(more);
  }
  ASSERT_NO_FATAL_FAILURE(openOwnerPage());
  press(warning(), "confirmButton");
  // This card belongs to a device minted just now, so the refusal cannot come from a duplicate.
  ASSERT_NO_FATAL_FAILURE(addCard(mintSyncDevice().card().payload(), QStringLiteral("Tablet")));
  ASSERT_TRUE(settleUntil([&] { return !lastMessage().isEmpty(); }, 20000));
  EXPECT_EQ(lastMessage(), QStringLiteral("Device limit reached. Remove an unused device to add a new one."));
  EXPECT_EQ(pagesNamed("ownerDevicePage"), 1);
  EXPECT_TRUE(find("ownerScanManual")->isEnabled()) << "the page scans again";
  // Still four: the refused device left no row behind.
  EXPECT_EQ(a().members().ownerDevicesOf(bookId_).size(), 4u);
}

}  // namespace
}  // namespace voma::tests

namespace voma::tests {
namespace {

// Checks the mapping from code word to text without a page or a server. "duplicate" and "invalid"
// share one text. "need_sync" is shown as it stands after the general sentence, while a word of 41
// letters is replaced there by "unknown".
TEST(OwnerDeviceRefusal, EachCodeWordHasItsMessage) {
  const AppLocalizations& en = lookupAppLocalizations(QStringLiteral("en"));
  const std::string grant = "The grant was not sent. Sync this ledger, then try again. ";
  struct Case {
    std::string word;
    std::string text;
  };
  const Case cases[] = {
      {"full", "Device limit reached. Remove an unused device to add a new one."},
      {"has_entries", "This member already has entries, so this device cannot become an owner device."},
      {"duplicate", "This device is already in the ledger"},
      {"invalid", "This device is already in the ledger"},
      {"need_sync", grant + "need_sync"},
      {std::string(41, 'x'), grant + "unknown"},
  };
  // The streamed word names the case that failed, since all of them share this one line.
  for (const Case& c : cases) EXPECT_EQ(ownerDeviceRefusalText(en, c.word).toStdString(), c.text) << c.word;
}

}  // namespace
}  // namespace voma::tests
