// The small prompts: where a long note is cut, and what the name dialog returns.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "theme/voma_fonts.h"
#include "widgets/prompt_rules.h"
#include "tests/event_pump.h"

namespace voma {
namespace {

// Checks the text rules behind the small prompts: how a long note is shortened to a width and how
// many characters a search decides will fit. The fixture starts the application and loads the
// fonts, since cut positions depend on measured text. The clamp helper fixes the fonts and labels
// so that a test chooses just the note and the width. NamePrompt below builds on the same setup to
// run the name dialog in a window.
class Prompts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "prompts_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
    // Fonts can be loaded only once a QGuiApplication exists, so this stays after its creation.
    VomaFonts::preload();
  }
  static void settle(int ms = 60) {
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) pumpEvents();
  }
  // Calls clampNote with the note at 14 pixels and both the "More" label and the ">" mark at 13.
  // In the returned map, "cut" tells whether the note was shortened and "head" is the part that is
  // kept.
  static QVariantMap clamp(const QString& note, double width) {
    QFont font(VomaFonts::family());
    font.setPixelSize(14);
    QFont label = font;
    label.setPixelSize(13);
    return clampNote(note, font, width, QStringLiteral("More"), label, QStringLiteral(">"), label);
  }
};

TEST_F(Prompts, BisectionFindsTheLargestFittingCount) {
  // Runs through every possible answer, including both ends: 0, where not even one fits, and 9,
  // where all do. The predicate is true up to the limit and false after it, the shape a bisection
  // relies on.
  for (int limit = 0; limit <= 9; ++limit) {
    EXPECT_EQ(largestFitting(9, [limit](int n) { return n <= limit; }), limit) << limit;
  }
  // With nothing to choose from, the answer is 0 even though the predicate rejects everything.
  EXPECT_EQ(largestFitting(0, [](int) { return false; }), 0);
}

TEST_F(Prompts, ANoteThatFitsIsNotCut) {
  EXPECT_FALSE(clamp(QStringLiteral("Short note"), 300).value("cut").toBool());
}

TEST_F(Prompts, AOneWordNoteIsCutInsideTheWord) {
  // There is no blank to break at, so a rule that cut only between words would keep nothing.
  const QString word(200, QLatin1Char('w'));
  const QVariantMap shape = clamp(word, 200);
  ASSERT_TRUE(shape.value("cut").toBool());
  const QString head = shape.value("head").toString();
  EXPECT_GT(head.size(), 0);
  EXPECT_LT(head.size(), word.size());
  EXPECT_TRUE(word.startsWith(head));
}

TEST_F(Prompts, ACutNeverSplitsACharacterAndDropsTrailingBlanks) {
  // A family emoji is one character of several code points.
  QString note;
  // Each family is three surrogate pairs and two joiners, 8 UTF-16 units, so most positions inside
  // it are wrong places to cut.
  for (int i = 0; i < 60; ++i) note += QStringLiteral("ab \U0001F468\u200D\U0001F469\u200D\U0001F467 ");
  const QString head = clamp(note, 160).value("head").toString();
  // back() may not be called on an empty string, so this has to stop the test first.
  ASSERT_FALSE(head.isEmpty());
  EXPECT_FALSE(head.back().isSpace());
  // A head ending in a joiner or in the first half of a surrogate pair would show that the cut
  // fell inside a family.
  EXPECT_FALSE(head.back() == QChar(0x200D) || head.back().isHighSurrogate());
  EXPECT_TRUE(note.startsWith(head));
}

TEST_F(Prompts, WhenEvenTheLabelOverflowsNothingOfTheNoteIsKept) {
  // 18 pixels are too few for the label alone, so the note counts as cut and its head is empty.
  const QVariantMap shape = clamp(QString(100, QLatin1Char('x')), 18);
  ASSERT_TRUE(shape.value("cut").toBool());
  EXPECT_EQ(shape.value("head").toString(), QString());
}

// A page host whose results of promptName are collected as text ("none" for none).
const char* kHarness = R"(
import QtQuick
import Voma
PageHost {
    id: host
    property var results: []
    initialItem: Item { id: home }
    function ask(clamped, initial) {
        Prompts.promptName(host.navigator.currentItem, "Name",
                           { initial: initial, clamp: clamped ? PromptRules.clampBookName : null })
            .then(r => { results = results.concat([r === undefined ? "none" : "[" + r + "]"]) })
    }
}
)";

// Runs the dialog in a shown window and collects what each promptName promise returns.
class NamePrompt : public Prompts {
 protected:
  void SetUp() override {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(view.engine());
    component.setData(kHarness, QUrl());
    root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setGeometry(0, 0, 800, 600);
    view.show();
    settle();
  }
  // Null when no dialog is open, which the dismissal test relies on.
  QObject* dialog() const { return root->findChild<QObject*>("namePrompt"); }
  void ask(bool clamped, const QString& initial) {
    QMetaObject::invokeMethod(root, "ask", Q_ARG(QVariant, clamped), Q_ARG(QVariant, initial));
    settle();
  }
  // Ends the open dialog by calling one of its methods by name, "submit" or "close".
  void finish(const char* how) {
    ASSERT_NE(dialog(), nullptr);
    QMetaObject::invokeMethod(dialog(), how);
    settle(400);  // the closing transition
    // Deletes at once whatever was queued with deleteLater, so that dialog() cannot find the old
    // dialog when the next one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QStringList results() const { return root->property("results").toStringList(); }

  QQuickView view;
  QQuickItem* root = nullptr;
};

TEST_F(NamePrompt, SavingReturnsTheTextAsTypedWithoutAClampAndSettledWithOne) {
  // 34 characters in all. The expected 20 letters show that blanks are trimmed before the cut;
  // cutting first would leave two blanks and 18 letters.
  const QString longName = QStringLiteral("  ") + QString(30, QLatin1Char('n')) + QStringLiteral("  ");
  ask(false, QStringLiteral("  Trip  "));
  finish("submit");
  ask(true, longName);
  finish("submit");
  // Only blanks settle to an empty name, which is still a saved result: "[]" and not "none".
  ask(true, QStringLiteral("    "));
  finish("submit");
  EXPECT_EQ(results(), (QStringList{"[  Trip  ]", "[" + QString(20, QLatin1Char('n')) + "]", "[]"}));
}

TEST_F(NamePrompt, DismissingReturnsNoneEvenWithTextTyped) {
  ask(true, QStringLiteral("Typed"));
  // Closing resolves the promise with undefined, so the typed text is dropped and the caller can
  // tell this from saving an empty name.
  finish("close");
  EXPECT_EQ(results(), QStringList{"none"});
  EXPECT_EQ(dialog(), nullptr) << "the dialog is gone";
}

}  // namespace
}  // namespace voma
