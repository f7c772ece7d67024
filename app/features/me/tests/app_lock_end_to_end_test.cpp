// The app lock from end to end, as a user goes through it in the running
// program: turn it on with the software stand-in of the hardware key, write the
// recovery code down, start again after the key is gone, open the books with the
// code, and see them.
#include "features/me/app_lock_enable_flow.h"
#include "features/me/tests/me_fixture.h"

namespace voma::tests {
namespace {

// A hardware key that no longer opens what it sealed, as after the computer's
// verification changed; what it seals from now on it seals with a new key.
class ReplacedHardwareKey : public HardwareKeyProvider {
 public:
  explicit ReplacedHardwareKey(std::filesystem::path newKeyFile) : fresh_(std::move(newKeyFile)) {}
  bool available() override { return true; }
  HardwareKeyReply seal(const KeyBytes& plain) override {
    sealedAgain_ = true;
    return fresh_.seal(plain);
  }
  HardwareKeyReply open(const KeyBytes& packed) override {
    return sealedAgain_ ? fresh_.open(packed) : HardwareKeyReply{"invalidated", {}};
  }
  bool deleteKey() override { return true; }

 private:
  SoftwareHardwareKey fresh_;
  bool sealedAgain_ = false;
};

class AppLockEndToEndTest : public MeFixture {
 protected:
  // Everything goes, and the program starts again on the same stores.
  void restart() {
    view.setSource(QUrl());
    settle(100);
    VomaScope::attach(nullptr);
    AppState& again = loadState();
    VomaScope::attach(&again);
    ASSERT_NO_FATAL_FAILURE(show(1280));
  }
};

TEST_F(AppLockEndToEndTest, TheWrittenDownRecoveryCodeOpensTheBooksAfterTheHardwareKeyIsGone) {
  installHardwareKey();
  ASSERT_NO_FATAL_FAILURE(openFromMe("openAppSecurity", "appLockSettingsPage", 1280));
  settle(300);
  ASSERT_NO_FATAL_FAILURE(openBy("appLockSwitch", "appLockEnablePage"));
  auto* flow = view.rootObject()->findChild<AppLockEnableFlow*>(QStringLiteral("appLockEnableFlow"));
  ASSERT_TRUE(flow);
  flow->setTickMs(5);
  ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain"));
  ASSERT_TRUE(settleUntil([&] { return flow->hasCode() && !flow->busy(); }));
  ASSERT_NO_FATAL_FAILURE(clickNamed("revealCode"));
  const QString written = textOf("recoveryCodeText");
  ASSERT_EQ(written.size(), 39);
  ASSERT_TRUE(settleUntil([&] { return flow->countdown() == 0; }));
  settle(50);
  ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain"));
  ASSERT_TRUE(s().appLock().on);

  installHardwareKeyChannel(std::make_shared<ReplacedHardwareKey>(
      std::filesystem::path(dir.filePath(QStringLiteral("new-hardware-key")).toStdString())));
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_TRUE(s().isLocked());
  // The unlock page asks the key by itself; the key no longer opens, so the
  // recovery page takes its place.
  QQuickItem* field = find(QStringLiteral("recoveryCode"), 8000);
  ASSERT_TRUE(field);
  EXPECT_FALSE(shown("railBookName")) << "nothing of the books shows while locked";
  ASSERT_NO_FATAL_FAILURE(type(field, written.toLower().remove(QLatin1Char('-'))));
  ASSERT_NO_FATAL_FAILURE(clickNamed("confirmButton"));
  ASSERT_TRUE(settleUntil([&] { return !s().isLocked() && !s().appLock().keyLost; }, 15000));

  EXPECT_FALSE(shown("recoveryPage"));
  QQuickItem* bookName = find(QStringLiteral("railBookName"));
  ASSERT_TRUE(bookName);
  EXPECT_EQ(bookName->property("text").toString(), QStringLiteral("Home"));
  EXPECT_TRUE(access().bmkCache().contains(bookId)) << "the book's key opened";
}

}  // namespace
}  // namespace voma::tests
