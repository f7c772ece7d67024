#pragma once
// Two application states, A and B, on one loopback sync server, and one real
// window that shows whichever of them a test puts on screen: pages are opened
// as the shell opens them, questions answered as a user answers them.
#include "domain/sync/sync_device.h"
#include "features/book/tests/book_page_fixture.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {

class TwoStatePages : public BookPageFixture {
 protected:
  void SetUp() override {
    BookPageFixture::SetUp();
    VomaScope::attach(&a());
  }
  void TearDown() override {
    VomaScope::attach(&s());
    BookPageFixture::TearDown();
  }
  AppState& a() { return two.a.state(); }
  AppState& b() { return two.b.state(); }

  // The window shows this state from now on.
  void onScreen(AppState& shown) {
    VomaScope::attach(&shown);
    if (!view.rootObject()) {
      ASSERT_NO_FATAL_FAILURE(show());
    }
    settle(300);
  }
  // The server saved as a cloud of the state, under the given id.
  SavedCloud saveServer(AppState& holder, const std::string& id = "c-office", bool withToken = true) {
    const SavedCloud cloud{id, "Office", two.server.address(), two.server.pin(), withToken ? "create-token" : "", ""};
    holder.savedClouds = {cloud};
    holder.notifyListeners();
    return cloud;
  }
  void openPage(const QString& file, const QString& properties = QStringLiteral("{ canGoBack: true }")) {
    // A panel closed before is deleted later, which a bare event loop here never gets to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/%1'), %2)")
            .arg(file, properties));
    settle(800);  // the panel has slid in: its controls stay where they are
    // The pointer leaves whatever it rested on, so no tooltip takes the first click.
    QTest::mouseMove(&view, QPoint(view.width() / 2, view.height() - 4));
    settle(100);
  }
  // The card pasted into a scan page's manual dialog ("invite…" or "owner…").
  void enterManually(const QString& prefix, const std::string& text) {
    click(find(prefix + "ScanManual"));
    ASSERT_TRUE(popupOpen(prefix + "ManualDialog"));
    find(prefix + "ManualField")->setProperty("text", QString::fromStdString(text));
    click(find(prefix + "ManualConfirm"));
  }
  int pagesNamed(const char* name) {
    int count = 0;
    for (QQuickItem* each : view.rootObject()->findChildren<QQuickItem*>(QString::fromLatin1(name))) {
      if (each->isVisible()) ++count;
    }
    return count;
  }
  QString lastMessage() {
    const std::vector<QString> texts = textsOf("shortMessageText");
    return texts.empty() ? QString() : texts.back();
  }
  // The open dialog of that name, once it shows.
  QObject* openDialog(const QString& name, int waitMs = 3000) {
    QObject* found = nullptr;
    settleUntil(
        [&] {
          for (QObject* each : view.rootObject()->findChildren<QObject*>(name)) {
            if (each->property("opened").toBool()) found = each;
          }
          return found != nullptr;
        },
        waitMs);
    return found;
  }
  void press(QObject* dialog, const char* button) {
    ASSERT_TRUE(dialog);
    click(dialog->property(button).value<QQuickItem*>());
  }
  // The removed-book dialog's text while it shows; empty otherwise.
  QString removedBookText() {
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("removedBookDialog"));
    return dialog && dialog->property("visible").toBool() ? dialog->property("shownText").toString() : QString();
  }
  void acknowledgeRemoval() {
    QObject* dialog = view.rootObject()->findChild<QObject*>(QStringLiteral("removedBookDialog"));
    ASSERT_TRUE(dialog);
    QMetaObject::invokeMethod(dialog->property("okButton").value<QObject*>(), "clicked");
    settle(300);
  }

  TwoDevices two;
};

}  // namespace voma::tests
