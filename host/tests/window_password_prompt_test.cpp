// The password prompt as the user meets it: a window over the program's window,
// typed into and answered with its buttons or keys, while a worker waits.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <thread>

#include "host_test_app.h"
#include "linux/prompt_texts.h"
#include "linux/window_password_prompt.h"

namespace voma {
namespace {

// Plays both sides of a password prompt: an Asking blocks in ask on its own thread while the test,
// on the UI thread, finds the window, types or clicks, and waits for the answer. Window and items
// are found by object name, so renaming one in the prompt breaks these tests. Waiting is done with
// qWaitFor, which keeps events running; a plain join at that point would stall the thread that
// shows the window. The language tests at the end need no window.
QQuickWindow* shownPrompt() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->objectName() == QLatin1String("passwordPrompt") && window->isVisible()) {
      return qobject_cast<QQuickWindow*>(window);
    }
  }
  return nullptr;
}

// A missing item fails the test instead of crashing it.
template <class T>
T* named(QQuickWindow* window, const char* name) {
  T* found = window->findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) found = window->contentItem()->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  // Static, so the reference stays valid for calls chained onto the result after the failure has
  // been recorded.
  static T none;
  return found != nullptr ? found : &none;
}

// The worker's side: one ask on a thread of its own.
struct Asking {
  Asking(WindowPasswordPrompt& prompt, bool afterWrong)
      : thread([this, &prompt, afterWrong] {
          // The answer is stored before done is set, so whoever sees done as true may read the
          // answer without a lock.
          answer = prompt.ask("alice", afterWrong);
          done = true;
        }) {}
  ~Asking() { thread.join(); }
  bool finish() { return QTest::qWaitFor([this] { return done.load(); }, 5000); }

  std::optional<TypedPassword> answer;
  std::atomic<bool> done = false;
  // Declared last: members are built in this order, so answer and done exist before the thread
  // starts to use them.
  std::thread thread;
};

class WindowPasswordPromptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureHostTestApplication(); }
  void SetUp() override {
    program.resize(900, 600);
    program.show();
    program.requestActivate();
  }
  QQuickWindow* waitForPrompt() {
    QQuickWindow* window = nullptr;
    // Yields null when no prompt shows up within five seconds, so callers check the result before
    // using it.
    QTest::qWaitFor([&] { return (window = shownPrompt()) != nullptr; }, 5000);
    return window;
  }
  QQuickWindow program;
};

TEST_F(WindowPasswordPromptTest, TypedPasswordGoesBackAndLeavesTheField) {
  WindowPasswordPrompt prompt;
  Asking asking(prompt, false);
  QQuickWindow* window = waitForPrompt();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->transientParent(), &program) << "shown over the program's window";
  EXPECT_EQ(named<QQuickItem>(window, "userName")->property("text").toString(), "alice");
  EXPECT_FALSE(named<QQuickItem>(window, "wrongPassword")->isVisible());
  QQuickItem* field = named<QQuickItem>(window, "password");
  // Keys sent to the window go to the item with focus, so typing any earlier could lose the first
  // characters.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000)) << "the field takes the keys";
  for (char c : std::string("pa55 w")) QTest::keyClick(window, c);
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_TRUE(asking.finish());
  ASSERT_TRUE(asking.answer.has_value());
  EXPECT_STREQ(asking.answer->text(), "pa55 w");
  EXPECT_FALSE(window->isVisible());
  // The window is only hidden, not destroyed, so its field can still be read here.
  EXPECT_TRUE(field->property("text").toString().isEmpty()) << "the field keeps no copy";
  EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &program; }, 2000))
      << "the keys go back to the program's window";
}

TEST_F(WindowPasswordPromptTest, CancelAndEscapeAnswerNothing) {
  WindowPasswordPrompt prompt;
  // Both rounds use one prompt, so the second also shows that it can ask again. shownPrompt
  // accepts visible windows only and thus passes over one hidden by the first round.
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "Cancel");
    Asking asking(prompt, true);
    QQuickWindow* window = waitForPrompt();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(named<QQuickItem>(window, "wrongPassword")->isVisible()) << "after a refused password";
    // Something is typed first, so the missing answer comes from the cancel and not from an empty
    // field.
    QTest::keyClick(window, 'x');
    if (byKey) {
      QTest::keyClick(window, Qt::Key_Escape);
    } else {
      QQuickItem* cancel = named<QQuickItem>(window, "cancel");
      // The item's centre is converted to scene coordinates, which are the ones the window takes
      // for a click.
      QTest::mouseClick(window, Qt::LeftButton, {}, cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    }
    ASSERT_TRUE(asking.finish());
    EXPECT_FALSE(asking.answer.has_value());
    EXPECT_FALSE(window->isVisible());
  }
}

TEST_F(WindowPasswordPromptTest, APromptThatGoesWhileAskedAnswersNothing) {
  // Held by pointer so that it can be destroyed in the middle of an ask, on the UI thread, while
  // the worker still waits inside it.
  auto prompt = std::make_unique<WindowPasswordPrompt>();
  Asking asking(*prompt, false);
  ASSERT_NE(waitForPrompt(), nullptr);
  prompt.reset();
  ASSERT_TRUE(asking.finish()) << "a waiting worker is let go, so it can be joined";
  EXPECT_FALSE(asking.answer.has_value());
}

TEST(PromptTextsTest, FollowTheApplicationsLanguageElseTheSystems) {
  struct Case {
    QString application;
    QStringList system;
    QString language;
    QString verify;
  };
  // An application language wins outright: "ru" beats a Chinese system. With none set, the system
  // list is searched in order: de-DE is passed over, and zh-Hant-TW gives "zh" before en-US is
  // reached. If nothing fits, English is used.
  const std::vector<Case> cases = {
      {"ru", {"zh-CN"}, "ru", "Проверить"},
      {"", {"de-DE", "zh-Hant-TW", "en-US"}, "zh", "验证"},
      {"", {"de-DE"}, "en", "Verify"},
  };
  for (const Case& c : cases) {
    const QString language = promptLanguage(c.application, c.system);
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(promptTexts(language).verify, c.verify);
  }
}

}  // namespace
}  // namespace voma
