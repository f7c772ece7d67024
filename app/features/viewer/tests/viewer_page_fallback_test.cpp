// The viewer page where the web engine is not set up (as in these tests): the
// document's text, or the failure panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "features/viewer/viewer_engine_gate.h"
#include "features/viewer/tests/viewer_page_probe.h"

namespace voma {
namespace {

// Gives each test a Qt GUI application, which must exist before a probe makes its window, and
// builds the paths of the sample documents from a directory set at compile time.
class ViewerPageFallbackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QGuiApplication keeps a reference to argc and the argv pointer, so both are static and
    // outlive this function. The application itself is left alive for the later tests.
    static int argc = 1;
    static char name[] = "viewer_page_fallback_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }
  static QString fixture(const char* name) { return QStringLiteral(VOMA_VIEWER_FIXTURES "/") + QString::fromLatin1(name); }
};

TEST_F(ViewerPageFallbackTest, TextDocumentsShowTheirText) {
  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(fixture("prices.csv")));
  // The wait also ends at once on "failed", so the controller's failure text is printed instead of
  // a bare timeout.
  ASSERT_TRUE(probe.waitForStatus("ready", 10000)) << probe.controller()->property("failureText").toString().toStdString();
  QQuickItem* fallback = probe.item("viewerTextFallback");
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->isVisible());
  // The quotes and the comma inside them are expected as in the CSV source, so the text is not
  // split into cells.
  EXPECT_TRUE(probe.item("viewerPlainText")->property("text").toString().contains(QStringLiteral("\"Quince, jar\",4.10")));
  EXPECT_FALSE(probe.item("viewerBusy")->isVisible());
  EXPECT_FALSE(probe.item("viewerSearchField")->isVisible());
  EXPECT_FALSE(probe.item("viewerEngineNote")->isVisible());
}

// Where the engine was refused, a line above the text says why.
TEST_F(ViewerPageFallbackTest, RefusedEngineIsExplainedAboveTheText) {
  struct Row {
    ViewerEngineRefusal refusal;
    const char* words;
  };
  for (const Row& row : {Row{ViewerEngineRefusal::rootAccount, "needs a normal user account"},
                         Row{ViewerEngineRefusal::noSandbox, "not available on this computer"}}) {
    // The refusal is one value for the whole process, so it is set before the page of this row is
    // loaded.
    setViewerWebEngineRefusal(row.refusal);
    tests::ViewerPageProbe probe;
    ASSERT_TRUE(probe.open(fixture("prices.csv")));
    ASSERT_TRUE(probe.waitForStatus("ready", 10000));
    QQuickItem* note = probe.item("viewerEngineNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->property("text").toString().contains(QLatin1String(row.words))) << note->property("text").toString().toStdString();
    EXPECT_TRUE(probe.item("viewerPlainText")->property("text").toString().contains(QStringLiteral("Quince")));
  }
  // Without this reset, later tests in the process would still see the last row's noSandbox.
  setViewerWebEngineRefusal(ViewerEngineRefusal::none);
}

TEST_F(ViewerPageFallbackTest, OfficeDocumentsShowTheirWords) {
  struct Row {
    const char* file;
    const char* words;
  };
  // The docx words span a line break, so this row also checks that the two pieces land on
  // consecutive lines.
  for (const Row& row : {Row{"receipt.docx", "Receipt for Pelican Tea\nTotal 42.50"}, Row{"ledger.xlsx", "Marmalade"},
                         Row{"quarter.pptx", "Flamingo"}}) {
    SCOPED_TRACE(row.file);
    tests::ViewerPageProbe probe;
    ASSERT_TRUE(probe.open(fixture(row.file)));
    ASSERT_TRUE(probe.waitForStatus("ready", 10000)) << probe.controller()->property("failureText").toString().toStdString();
    EXPECT_TRUE(probe.item("viewerTextFallback")->isVisible());
    const QString text = probe.item("viewerPlainText")->property("text").toString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(row.words))) << text.toStdString();
  }
}

TEST_F(ViewerPageFallbackTest, EmptyFileShowsTheFailurePanel) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("empty.docx"));
  // Opening for writing creates the file with zero bytes, and the temporary QFile closes it at the
  // end of the statement, before the page looks at it.
  QFile(path).open(QIODevice::WriteOnly);
  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(path));
  ASSERT_TRUE(probe.waitForStatus("failed", 10000));
  EXPECT_TRUE(probe.item("viewerFailure")->isVisible());
  EXPECT_EQ(probe.item("viewerFailureDetail")->property("text").toString(), QStringLiteral("corrupt_document (empty file)"));
  EXPECT_FALSE(probe.item("viewerWebLoader")->property("active").toBool());
}

}  // namespace
}  // namespace voma
