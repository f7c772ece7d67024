// The running frame shows a finished upload's notice until its button is pressed.
#include <QEvent>
#include <QQuickItem>
#include <QQuickView>

#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/tests/state_fixture.h"
#include "state/catalog/book_catalog.h"
#include "state/profile/app_profile.h"

namespace voma::tests {
namespace {

// The frame runs over a real AppState here, so the notice is raised and dismissed through the
// state and not through a preview.
class TransferVeilViewTest : public RealWindowFixture<StateFixture> {};

TEST_F(TransferVeilViewTest, AFinishedUploadIsToldUntilTheUserClosesTheNotice) {
  AppState& s = loadState();
  runToEnd(s.catalog().addBook(NewBookOptions{.name = "Family budget", .baseCurrency = "EUR"}));
  // The language is fixed because the notice is compared word for word below.
  s.profile().localeOverride = "en";
  VomaScope::attach(&s);
  QQuickView view;
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  EXPECT_FALSE(view.rootObject()->findChild<QObject*>("completionVeil"));

  // No transfer is run: recording the finished upload is enough to raise the notice.
  s.transferProgress().noteUploadDone("Family budget", "Home cloud");
  settle();
  auto* text = view.rootObject()->findChild<QObject*>("completionText");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("“Family budget” has been successfully synced to Home cloud."));

  auto* save = view.rootObject()->findChild<QObject*>("completionSave");
  ASSERT_TRUE(save);
  QMetaObject::invokeMethod(save, "clicked");
  settle();
  // Flushes deferred deletes, so that a veil already marked for deletion is not found below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(s.transferProgress().uploadDoneName());
  EXPECT_FALSE(view.rootObject()->findChild<QObject*>("completionVeil"));
  // The scope's source is shared by the whole process, so this test's state is taken out of it
  // before the next test.
  VomaScope::attach(nullptr);
}

}  // namespace
}  // namespace voma::tests
