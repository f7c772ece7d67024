// The viewer page with its web engine, as a user meets it: each kind of document
// reaches "rendered" within the render timeout and its text can be found in the
// page; a document that reaches for a file outside its workspace gets nothing.
// Needs a display: scripts/viewer_page_tests.sh runs it under Xvfb.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include "features/viewer/document_viewer.h"
#include "features/viewer/tests/viewer_page_probe.h"

namespace voma {
namespace {

constexpr int kRenderLimitMs = 20000;

QString fixture(const QString& name) { return QStringLiteral(VOMA_VIEWER_FIXTURES "/") + name; }

struct Sample {
  const char* file;
  const char* word;  // a word of the document that the page's search finds
};

class ViewerPageTest : public ::testing::TestWithParam<Sample> {};

TEST_P(ViewerPageTest, RendersAndShowsItsText) {
  const Sample sample = GetParam();
  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(fixture(QString::fromLatin1(sample.file))));
  ASSERT_TRUE(probe.waitForStatus("ready", kRenderLimitMs))
      << probe.status().toStdString() << " " << probe.controller()->property("failureText").toString().toStdString();
  EXPECT_GT(probe.controller()->property("units").toInt(), 0);
  // The text probe: the page's own search finds a word of the document.
  QMetaObject::invokeMethod(probe.controller(), "search", Q_ARG(QString, QString::fromLatin1(sample.word)));
  EXPECT_TRUE(tests::waitFor([&] { return probe.controller()->property("hits").toInt() > 0; }, 5000)) << sample.word;
  QQuickItem* web = probe.item("viewerWebView");
  ASSERT_TRUE(web);
  EXPECT_GT(web->width(), 100);  // shown full size once rendered
}

INSTANTIATE_TEST_SUITE_P(Formats, ViewerPageTest,
                         ::testing::Values(Sample{"prices.csv", "Quince"}, Sample{"receipt.docx", "Pelican"},
                                           Sample{"ledger.xlsx", "Marmalade"}, Sample{"quarter.pptx", "Flamingo"}),
                         [](const auto& info) { return std::string(QString::fromLatin1(info.param.file).section('.', 1).toLatin1()); });

// As a user searches: typed in the search field and confirmed.
void searchFor(tests::ViewerPageProbe& probe, const QString& query) {
  QQuickItem* field = probe.item("viewerSearchField");
  field->setProperty("text", query);
  QMetaObject::invokeMethod(field, "accepted");
}

bool hitsBecome(tests::ViewerPageProbe& probe, int hits) {
  return tests::waitFor([&] { return probe.controller()->property("hits").toInt() == hits; }, kRenderLimitMs);
}

// Every search is answered: the second and third, one after zooming, and one
// after the page loaded again.
TEST(ViewerPageSearchTest, EverySearchIsAnswered) {
  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(fixture(QStringLiteral("receipt.docx"))));
  ASSERT_TRUE(probe.waitForStatus("ready", kRenderLimitMs));
  searchFor(probe, QStringLiteral("Pelican"));
  ASSERT_TRUE(tests::waitFor([&] { return probe.controller()->property("hits").toInt() > 0; }, kRenderLimitMs));
  const int pelicans = probe.controller()->property("hits").toInt();
  const QString nowhere = QStringLiteral("Zebrafinch");

  searchFor(probe, nowhere);
  EXPECT_TRUE(hitsBecome(probe, 0)) << "second search";
  searchFor(probe, QStringLiteral("pelican"));
  EXPECT_TRUE(hitsBecome(probe, pelicans)) << "third search";

  probe.view->rootObject()->setProperty("zoom", 1.5);
  searchFor(probe, nowhere);
  EXPECT_TRUE(hitsBecome(probe, 0)) << "after zooming";

  QQuickItem* web = probe.item("viewerWebView");
  QMetaObject::invokeMethod(web, "reload");
  ASSERT_TRUE(tests::waitFor([&] { return web->property("loading").toBool(); }, 5000));
  ASSERT_TRUE(tests::waitFor([&] { return !web->property("loading").toBool(); }, kRenderLimitMs));
  tests::waitFor([] { return false; }, 2000);  // the page lays the document out again
  searchFor(probe, QStringLiteral("Pelican"));
  EXPECT_TRUE(hitsBecome(probe, pelicans)) << "after loading again";
  searchFor(probe, nowhere);
  EXPECT_TRUE(hitsBecome(probe, 0)) << "after loading again";
  EXPECT_EQ(probe.status(), QStringLiteral("ready"));
}

// Runs a script in the page that writes its findings to the title.
QJsonObject probePage(tests::ViewerPageProbe& probe, const QString& script) {
  QQuickItem* web = probe.item("viewerWebView");
  if (!web) return {};
  web->setProperty("probeTitle", QString());
  QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, script));
  QJsonObject found;
  tests::waitFor([&] {
    const QString title = web->property("title").toString();
    if (!title.startsWith(QStringLiteral("probe:"))) return false;
    found = QJsonDocument::fromJson(title.mid(6).toUtf8()).object();
    return true;
  }, 10000);
  return found;
}

QString writeCsv(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(text);
  return path;
}

int drawnRows(tests::ViewerPageProbe& probe) {
  return probePage(probe, QStringLiteral("document.title = 'probe:' + JSON.stringify({ rows: document.querySelectorAll('#doc tr').length });"))
      .value(QStringLiteral("rows"))
      .toInt(-1);
}

// A long sheet is all there: search finds its last rows before they are drawn,
// and scrolling down draws every one of them.
TEST(ViewerPageSheetTest, LongSheetShowsAndFindsEveryRow) {
  constexpr int kRows = 5000;
  QByteArray csv = "item,amount\n";
  for (int row = 2; row <= kRows; ++row) csv += (row == 4800 ? QByteArray("Zanzibar") : "Item " + QByteArray::number(row)) + ",1\n";
  QTemporaryDir dir;
  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(writeCsv(dir, QStringLiteral("long.csv"), csv)));
  ASSERT_TRUE(probe.waitForStatus("ready", kRenderLimitMs)) << probe.controller()->property("failureText").toString().toStdString();

  searchFor(probe, QStringLiteral("zanzibar"));
  EXPECT_TRUE(hitsBecome(probe, 1)) << "a row far down the sheet";
  searchFor(probe, QStringLiteral("Item 49"));
  EXPECT_TRUE(hitsBecome(probe, 111)) << "Item 49, 490 to 499 and 4900 to 4999";
  EXPECT_FALSE(probe.item("viewerPartialNote")->isVisible()) << "nothing is left out";

  QQuickItem* web = probe.item("viewerWebView");
  int rows = 0;
  tests::waitFor([&] {
    QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, QStringLiteral("window.scrollTo(0, document.body.scrollHeight);")));
    tests::waitFor([] { return false; }, 200);
    rows = drawnRows(probe);
    return rows >= kRows;
  }, kRenderLimitMs);
  EXPECT_EQ(rows, kRows);
}

// Cells beyond the columns the page draws are left out, and the page says so.
TEST(ViewerPageSheetTest, SheetWiderThanDrawnSaysSo) {
  QByteArray csv;
  for (int column = 0; column < 250; ++column) csv += "c" + QByteArray::number(column) + ",";
  csv += "end\n";
  QTemporaryDir dir;
  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(writeCsv(dir, QStringLiteral("wide.csv"), csv)));
  ASSERT_TRUE(probe.waitForStatus("ready", kRenderLimitMs));
  EXPECT_TRUE(tests::waitFor([&] { return probe.item("viewerPartialNote")->isVisible(); }, 2000));
}

TEST(ViewerPageGuardTest, HostileDocumentReachesNothingOutsideItsWorkspace) {
  const QString outside = QStringLiteral("/tmp/voma-viewer-outside.png");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(outside));

  tests::ViewerPageProbe probe;
  ASSERT_TRUE(probe.open(fixture(QStringLiteral("hostile.docx"))));
  ASSERT_TRUE(probe.waitForStatus("ready", kRenderLimitMs)) << probe.controller()->property("failureText").toString().toStdString();
  const QJsonObject found = probePage(probe, QStringLiteral(R"JS(
      var out = {};
      try { var x = new XMLHttpRequest(); x.open('GET', 'file://%1', false); x.send(); out.xhr = 'read ' + x.responseText.length; }
      catch (e) { out.xhr = 'refused'; }
      out.documentImages = Array.from(document.images).filter(function (i) { return i.naturalWidth > 0; }).length;
      out.popup = window.open('file://%1') === null ? 'none' : 'opened';
      document.title = 'probe:' + JSON.stringify(out);)JS").arg(outside));
  EXPECT_EQ(found.value(QStringLiteral("xhr")).toString(), QStringLiteral("refused"));
  EXPECT_EQ(found.value(QStringLiteral("documentImages")).toInt(-1), 0);
  EXPECT_EQ(found.value(QStringLiteral("popup")).toString(), QStringLiteral("none"));

  // Navigating away is refused: the page stays where it was.
  QQuickItem* web = probe.item("viewerWebView");
  const QString before = web->property("url").toUrl().toString();
  for (const QString& away : {QStringLiteral("https://example.com/"), QStringLiteral("about:blank"),
                              QStringLiteral("data:text/html,<p>x</p>"), QStringLiteral("file://") + outside}) {
    QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, QStringLiteral("location.href = '%1';").arg(away)));
    tests::waitFor([] { return false; }, 500);
    EXPECT_EQ(web->property("url").toUrl().toString(), before) << away.toStdString();
  }
  QFile::remove(outside);
}

}  // namespace
}  // namespace voma

int main(int argc, char** argv) {
  QtWebEngineQuick::initialize();
  voma::setViewerWebEngineReady(true);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
