// The viewer page where the web engine is not set up (as in these tests): the
// document's text, or the failure panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "features/viewer/tests/viewer_page_probe.h"

namespace voma {
namespace {

class ViewerPageFallbackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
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
  ASSERT_TRUE(probe.waitForStatus("rendering", 10000)) << probe.controller()->property("failureText").toString().toStdString();
  QQuickItem* fallback = probe.item("viewerTextFallback");
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->isVisible());
  EXPECT_TRUE(probe.item("viewerPlainText")->property("text").toString().contains(QStringLiteral("\"Quince, jar\",4.10")));
  EXPECT_FALSE(probe.item("viewerBusy")->isVisible());
  EXPECT_FALSE(probe.item("viewerSearchField")->isVisible());
}

TEST_F(ViewerPageFallbackTest, EmptyFileShowsTheFailurePanel) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("empty.docx"));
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
