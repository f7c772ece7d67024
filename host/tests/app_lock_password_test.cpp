// The app lock on Linux in the running program, as a user goes through it: turn
// it on from Me → App security with the login password, write the recovery code
// down, start again and unlock with the password; then, after the keyring lost
// the lock's key, unlock with the code instead. The password is checked by PAM
// under pam_wrapper (pam_matrix reads a password file of the test's own, so no
// real password is involved), typed into the host's own prompt window, and the
// lock's key lives in the private keyring of the test's session.
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "features/me/app_lock_enable_flow.h"
#include "features/me/tests/me_fixture.h"
#include "linux/linux_hardware_key.h"
#include "linux/window_password_prompt.h"

namespace voma::tests {
namespace {

constexpr const char* kPassword = "correct horse 7";

// Nothing answers this prompt: the one that would show is the host's window.
class NoPrompt : public PasswordPrompt {
 public:
  std::optional<TypedPassword> ask(const std::string&, bool) override { return std::nullopt; }
};

class AppLockPasswordTest : public MeFixture {
 protected:
  // pam_wrapper reads its service folder at the process's first pam_start.
  static void SetUpTestSuite() {
    MeFixture::SetUpTestSuite();
    static QTemporaryDir folder;
    const std::string passdb = folder.filePath(QStringLiteral("passdb")).toStdString();
    std::ofstream service(folder.filePath(QStringLiteral("voma")).toStdString());
    for (const char* type : {"auth", "account"}) service << type << " required " << VOMA_PAM_MATRIX << " passdb=" << passdb << "\n";
    std::ofstream(passdb) << loginUserName() << ':' << kPassword << ":voma\n";
    setenv("PAM_WRAPPER_SERVICE_DIR", folder.path().toLocal8Bit().constData(), 1);
  }

  void SetUp() override {
    ASSERT_STREQ(std::getenv("PAM_WRAPPER"), "1") << "only under pam_wrapper: PAM must not see real passwords";
    ASSERT_FALSE(loginUserName().empty());
    MeFixture::SetUp();
    // As the program does: the module's files are found in the resources.
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    ASSERT_TRUE(keyItem().deleteKey()) << "each test starts without the lock's key";
    // The program's own key storage, as the host installs it at start.
    installHardwareKeyChannel(std::make_shared<LinuxHardwareKey>(LinuxKeySettings{}, std::make_shared<WindowPasswordPrompt>()));
  }
  void TearDown() override {
    MeFixture::TearDown();
    keyItem().deleteKey();
  }
  static LinuxHardwareKey keyItem() { return LinuxHardwareKey(LinuxKeySettings{}, std::make_shared<NoPrompt>()); }

  // Everything goes, and the program starts again on the same stores.
  void restart() {
    view.setSource(QUrl());
    settle(100);
    VomaScope::attach(nullptr);
    AppState& again = loadState();
    VomaScope::attach(&again);
    ASSERT_NO_FATAL_FAILURE(show(1280));
  }

  static QQuickWindow* shownPrompt() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->objectName() == QLatin1String("passwordPrompt") && window->isVisible()) return qobject_cast<QQuickWindow*>(window);
    return nullptr;
  }
  static QQuickItem* promptItem(QQuickWindow* prompt, const char* name) {
    auto* item = prompt->findChild<QQuickItem*>(QString::fromLatin1(name));
    return item ? item : prompt->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(name));
  }
  // Waits for the host's prompt, types the password into it and presses Return.
  void answerPrompt(const char* password) {
    QQuickWindow* prompt = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (prompt = shownPrompt()) != nullptr; }, 10000)) << "the password prompt shows";
    auto* user = promptItem(prompt, "userName");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->property("text").toString().toStdString(), loginUserName());
    auto* field = promptItem(prompt, "password");
    ASSERT_TRUE(field);
    ASSERT_TRUE(settleUntil([&] { return field->hasActiveFocus(); }, 3000)) << "the field takes the keys";
    for (const char* c = password; *c != '\0'; ++c) QTest::keyClick(prompt, *c);
    // After a wrong password it comes back for the next try, perhaps before
    // this looks: count it going.
    bool went = false;
    const QMetaObject::Connection watch =
        QObject::connect(prompt, &QWindow::visibleChanged, [&went](bool visible) { went = went || !visible; });
    QTest::keyClick(prompt, Qt::Key_Return);
    const bool answered = settleUntil([&] { return went; }, 5000);
    QObject::disconnect(watch);
    ASSERT_TRUE(answered) << "the prompt went with the answer";
    EXPECT_TRUE(field->property("text").toString().isEmpty()) << "the field keeps no copy";
  }

  // Me → App security → the switch, the password, the code written down.
  QString turnLockOn() {
    [&] { ASSERT_NO_FATAL_FAILURE(openFromMe("openAppSecurity", "appLockSettingsPage", 1280)); }();
    settle(300);
    QQuickItem* lockSwitch = find(QStringLiteral("appLockSwitch"));
    [&] { ASSERT_TRUE(lockSwitch && lockSwitch->isEnabled()) << "a key storage is available"; }();
    [&] { ASSERT_NO_FATAL_FAILURE(openBy("appLockSwitch", "appLockEnablePage")); }();
    auto* flow = view.rootObject()->findChild<AppLockEnableFlow*>(QStringLiteral("appLockEnableFlow"));
    if (!flow) {
      ADD_FAILURE() << "no enable flow";
      return {};
    }
    flow->setTickMs(5);
    [&] { ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain")); }();
    [&] { ASSERT_NO_FATAL_FAILURE(answerPrompt(kPassword)); }();
    [&] { ASSERT_TRUE(settleUntil([&] { return flow->hasCode() && !flow->busy(); }, 15000)); }();
    [&] { ASSERT_NO_FATAL_FAILURE(clickNamed("revealCode")); }();
    const QString written = textOf("recoveryCodeText");
    [&] { ASSERT_TRUE(settleUntil([&] { return flow->countdown() == 0; })); }();
    settle(50);
    [&] { ASSERT_NO_FATAL_FAILURE(clickNamed("enableMain")); }();
    return written;
  }

  void expectBooksOpen() {
    ASSERT_TRUE(settleUntil([&] { return !s().isLocked(); }, 15000));
    EXPECT_FALSE(shown("unlockPage"));
    EXPECT_FALSE(shown("recoveryPage"));
    QQuickItem* bookName = find(QStringLiteral("railBookName"));
    ASSERT_TRUE(bookName);
    EXPECT_EQ(bookName->property("text").toString(), QStringLiteral("Home"));
  }
};

TEST_F(AppLockPasswordTest, TheLoginPasswordUnlocksAndTheCodeOpensWhenTheKeyringLostTheKey) {
  const QString written = turnLockOn();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(written.size(), 39);
  ASSERT_TRUE(s().appLock().on);

  // Started again: the unlock page asks by itself, the password opens.
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_TRUE(s().isLocked());
  EXPECT_FALSE(shown("railBookName")) << "nothing of the books shows while locked";
  ASSERT_NO_FATAL_FAILURE(answerPrompt(kPassword));
  ASSERT_NO_FATAL_FAILURE(expectBooksOpen());

  // The keyring no longer holds the lock's key (a new login keyring, say): the
  // password is still checked, then the recovery page takes the unlock's place.
  ASSERT_TRUE(keyItem().deleteKey());
  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_TRUE(s().isLocked());
  ASSERT_NO_FATAL_FAILURE(answerPrompt(kPassword));
  QQuickItem* field = find(QStringLiteral("recoveryCode"), 8000);
  ASSERT_TRUE(field);
  ASSERT_NO_FATAL_FAILURE(type(field, written));
  ASSERT_NO_FATAL_FAILURE(clickNamed("confirmButton"));
  // The code opened the books; the lock is set up again with a new key, which
  // the password verifies.
  ASSERT_NO_FATAL_FAILURE(answerPrompt(kPassword));
  ASSERT_TRUE(settleUntil([&] { return !s().isLocked() && !s().appLock().keyLost; }, 15000));
  ASSERT_NO_FATAL_FAILURE(expectBooksOpen());
  EXPECT_TRUE(access().bmkCache().contains(bookId)) << "the book's key opened";
}

TEST_F(AppLockPasswordTest, AWrongPasswordKeepsTheBooksLocked) {
  ASSERT_FALSE(turnLockOn().isEmpty());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(restart());
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_NO_FATAL_FAILURE(answerPrompt("not it"));
    if (attempt < 2) {
      ASSERT_TRUE(settleUntil([&] { return shownPrompt() != nullptr; }, 10000)) << "asked again";
      EXPECT_TRUE(promptItem(shownPrompt(), "wrongPassword")->isVisible()) << "says the last one was wrong";
    }
  }
  settle(500);
  EXPECT_EQ(shownPrompt(), nullptr) << "three wrong in a row end the try";
  EXPECT_TRUE(s().isLocked());
  EXPECT_TRUE(shown("unlockPage"));
  EXPECT_FALSE(shown("railBookName"));
  // The user tries again with the button, this time with the right password.
  ASSERT_NO_FATAL_FAILURE(clickNamed("unlockButton"));
  ASSERT_NO_FATAL_FAILURE(answerPrompt(kPassword));
  ASSERT_NO_FATAL_FAILURE(expectBooksOpen());
}

}  // namespace
}  // namespace voma::tests
