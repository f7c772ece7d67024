#pragma once
// One open local book with the "Me" page opened from the shell, as its tab opens
// it, and the pages under it reached by tapping their rows. The hardware key is a
// software stand-in on the in-process channel when a test asks for one; without
// it the channel has no host and the key counts as not available.
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <memory>

#include "domain/platform/method_channel.h"
#include "domain/platform/platform_hardware_key.h"
#include "features/book/tests/book_page_fixture.h"
#include "hardware_key_channel.h"
#include "software_hardware_key.h"

namespace voma::tests {

class MeFixture : public BookPageFixture {
 protected:
  void TearDown() override {
    MethodChannel(QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host).setHandler({});
    BookPageFixture::TearDown();
  }

  // The stand-in keeps its key in a file of the test's folder.
  void installHardwareKey(std::string status = {}) {
    installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(
        std::filesystem::path(dir.filePath(QStringLiteral("hardware-key")).toStdString()), std::move(status)));
  }
  void removeHardwareKey() {
    MethodChannel(QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host).setHandler({});
  }

  // Presses "Me" in the bottom bar of a narrow window, or the profile at the foot
  // of the side rail of a wide one.
  void openMe(int width = 420) {
    ASSERT_NO_FATAL_FAILURE(show(width));
    ASSERT_NO_FATAL_FAILURE(clickNamed(width < 840 ? "nav_me" : "railProfile"));
    ASSERT_TRUE(find(QStringLiteral("mePage")));
    settle(800);  // the page slides in
  }
  // Taps a row of the Me page and waits for the page it opens.
  void openFromMe(const char* row, const char* page, int width = 420) {
    ASSERT_NO_FATAL_FAILURE(openMe(width));
    ASSERT_NO_FATAL_FAILURE(openBy(row, page));
  }
  // Taps the item and waits until the page it opens has slid in.
  void openBy(const char* name, const char* page) {
    ASSERT_NO_FATAL_FAILURE(clickNamed(name));
    ASSERT_TRUE(find(QString::fromLatin1(page))) << page;
    settle(500);
  }
  void clickNamed(const char* name) {
    QQuickItem* item = find(QString::fromLatin1(name));
    ASSERT_TRUE(item) << name;
    clickMiddle(view, item, 400);
  }
  QString textOf(const char* name) {
    QQuickItem* item = find(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
  }
  // Whether an item of that name is shown, without waiting for one.
  bool shown(const char* name) { return findVisibleIn(view.contentItem(), QString::fromLatin1(name)) != nullptr; }

  // The lock turned on by the state itself, with the stand-in key.
  std::string enableLock() {
    installHardwareKey();
    AppLockEnableResult result;
    runToEnd([&]() -> QCoro::Task<> { result = co_await s().appLock().enable(); }());
    EXPECT_EQ(result.status, HardwareAuth::ok);
    return result.recoveryCode.value_or("");
  }
};

}  // namespace voma::tests
