/*
 * Drives the document view controller the way its screen and page would: a file is opened, page
 * messages are handed to receive, and the statuses and scripts it signals are compared.
 * Preparation runs outside the test's thread, so tests pump events until a status arrives. From
 * then on the test plays the page by hand, and scriptFinished with the current generation releases
 * the next queued script. Signals from the controllers of one test gather in a single record, and
 * the workspace root comes from a callback that can be delayed to hold a preparation midway.
 */
#include "state/viewer/document_view_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

#include "state/viewer/tests/fake_viewer_assets.h"
#include "tests/event_pump.h"

namespace voma {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pumps events between checks, so that queued results and timers can reach the controller on this
// thread. The condition is tested before the deadline, so one that already holds succeeds whatever
// the limit. A timeout returns false for the caller to assert on.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    pumpEvents();
  }
  return true;
}

// Everything the controller said, as the page and the screen would see it.
struct Record {
  QStringList statuses;
  QStringList scripts;
  // Generation of the latest script, -1 until one is sent. Tests hand it back to scriptFinished,
  // which ignores a completion from an earlier document.
  int scriptGeneration = -1;
  int indexChanges = 0;
  int hitChanges = 0;
  int urlChanges = 0;
};

class DocumentViewControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // These are static because QCoreApplication keeps references to argc and argv for its whole
    // life. The application is created once and left in place for later tests.
    static int argc = 1;
    static char name[] = "document_view_controller_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    assets_ = fs::path(dir_.filePath(QStringLiteral("assets")).toStdString());
    root_ = fs::path(dir_.filePath(QStringLiteral("root")).toStdString());
    tests::writeFakeViewerAssets(assets_);
    work_ = std::make_unique<ViewerWork>(root_);
  }

  // Builds a controller wired to the fixture's record. Two controllers in one test write to the
  // same record, so tests that compare statuses use one controller or clear the record first. The
  // timeout limits rendering; the delay holds up preparation instead.
  std::unique_ptr<DocumentViewController> make(std::chrono::milliseconds timeout = 20s,
                                                std::chrono::milliseconds rootDelay = 0ms) {
    DocumentViewController::Setup setup;
    setup.assets = assets_;
    setup.workspaceRoot = [this, rootDelay] {
      // Counted before the sleep, so a test that sees the count rise knows the preparation is
      // inside this callback. The count is atomic because the callback runs off the test's thread.
      ++rootCalls_;
      std::this_thread::sleep_for(rootDelay);
      return root_;
    };
    setup.renderTimeout = timeout;
    setup.work = work_.get();
    auto controller = std::make_unique<DocumentViewController>(setup);
    DocumentViewController* c = controller.get();
    // The status is read while the signal is being delivered, so the list keeps the order of
    // changes even when several happen before the test looks. With the controller as context, the
    // connection ends when it is destroyed.
    QObject::connect(c, &DocumentViewController::statusChanged, c, [this, c] { record_.statuses << c->statusName(); });
    QObject::connect(c, &DocumentViewController::pageScript, c, [this](const QString& script, int generation) {
      record_.scripts << script;
      record_.scriptGeneration = generation;
    });
    QObject::connect(c, &DocumentViewController::indexChanged, c, [this] { ++record_.indexChanges; });
    QObject::connect(c, &DocumentViewController::hitsChanged, c, [this] { ++record_.hitChanges; });
    QObject::connect(c, &DocumentViewController::pageUrlChanged, c, [this] { ++record_.urlChanges; });
    return controller;
  }

  QString writeDocument(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }

  // Waits for preparation to end in any status, then insists on rendering. A document that failed
  // is thus reported at once with its failure text, not as a five-second timeout.
  void openAndWaitForPage(DocumentViewController& controller, const QString& path) {
    controller.openFile(path);
    ASSERT_TRUE(waitUntil([&] { return controller.status() != DocumentViewController::Status::preparing; }));
    ASSERT_EQ(controller.statusName(), QStringLiteral("rendering")) << controller.failureText().toStdString();
  }

  QTemporaryDir dir_;
  fs::path assets_, root_;
  std::atomic<int> rootCalls_ = 0;
  Record record_;
  // Last: it joins the preparations, which call back into this fixture.
  std::unique_ptr<ViewerWork> work_;
};

TEST_F(DocumentViewControllerTest, CsvGoesThroughPreparingAndRenderingToReady) {
  auto controller = make();
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("table.csv"), "name,amount\nTea,3\n"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(controller->workspaceDir().toStdString()) / "viewer.html"));
  EXPECT_EQ(controller->pageUrl().toLocalFile(), controller->workspaceDir() + QStringLiteral("/viewer.html"));
  EXPECT_EQ(controller->plainText(), QStringLiteral("name,amount\nTea,3\n"));

  // The page asks for the bytes: one script at a time, each after the last finished.
  controller->receive(QStringLiteral(R"({"type":"needBytes"})"));
  // Three messages are queued, but one script is out until the page side reports it finished. The
  // first two completions below release the chunk and the end; the third finds the queue empty and
  // adds nothing.
  ASSERT_EQ(record_.scripts.size(), 1);
  EXPECT_TRUE(record_.scripts[0].contains(QStringLiteral("bytesBegin")));
  controller->scriptFinished(record_.scriptGeneration);
  controller->scriptFinished(record_.scriptGeneration);
  controller->scriptFinished(record_.scriptGeneration);
  ASSERT_EQ(record_.scripts.size(), 3);
  EXPECT_TRUE(record_.scripts[1].contains(QStringLiteral("bytesChunk")));
  EXPECT_TRUE(record_.scripts[2].contains(QStringLiteral("bytesEnd")));

  // The number in the outline is skipped, as it is not a string, while units comes from its own
  // member and not from the outline's length.
  controller->receive(QStringLiteral(R"({"type":"rendered","payload":{"units":2,"outline":["Sheet1",1,"Sheet2"]}})"));
  EXPECT_EQ(record_.statuses, (QStringList{"preparing", "rendering", "ready"}));
  EXPECT_TRUE(controller->rendered());
  EXPECT_EQ(controller->units(), 2);
  EXPECT_EQ(controller->outline(), (QStringList{"Sheet1", "Sheet2"}));
}

TEST_F(DocumentViewControllerTest, PositionsAndHitsNotifyOnlyWhenTheyChange) {
  auto controller = make();
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
  controller->receive(QStringLiteral(R"({"type":"located"})"));  // 0: already there
  EXPECT_EQ(record_.indexChanges, 0);
  controller->receive(QStringLiteral(R"({"type":"located","payload":{"index":3}})"));
  controller->receive(QStringLiteral(R"({"type":"located","payload":{"index":3}})"));
  EXPECT_EQ(controller->index(), 3);
  EXPECT_EQ(record_.indexChanges, 1);
  // Hits go from 0 to 5, then back to 0 because the second result has no count: two changes. The
  // repeated index 3 above counted once.
  controller->receive(QStringLiteral(R"({"type":"searchResult","payload":{"hits":5}})"));
  controller->receive(QStringLiteral(R"({"type":"searchResult"})"));
  EXPECT_EQ(controller->hits(), 0);
  EXPECT_EQ(record_.hitChanges, 2);

  controller->goTo(4);
  controller->search(QStringLiteral("say \"hi\"\n"));
  ASSERT_EQ(record_.scripts.size(), 1);  // the search waits for the go-to
  // The quotes are escaped because the message travels as a string literal inside the script, so
  // the search is for \"goto\" with its backslashes.
  EXPECT_TRUE(record_.scripts[0].contains(QStringLiteral(R"(\"goto\")")));
  controller->scriptFinished(record_.scriptGeneration);
  ASSERT_EQ(record_.scripts.size(), 2);
  EXPECT_TRUE(record_.scripts[1].contains(QStringLiteral(R"(\"search\")")));
}

// The page's address is announced once per document: announcing it again with
// every status would load the page anew under the messages meant for it.
TEST_F(DocumentViewControllerTest, PageAddressIsAnnouncedOncePerDocument) {
  auto controller = make();
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
  controller->receive(QStringLiteral(R"({"type":"rendered"})"));
  ASSERT_EQ(controller->statusName(), QStringLiteral("ready"));
  EXPECT_EQ(record_.statuses.size(), 3);
  // Three status changes came with a single address change.
  EXPECT_EQ(record_.urlChanges, 1);
  controller->receive(QStringLiteral(R"({"type":"error","payload":{"code":"x"}})"));
  EXPECT_EQ(record_.urlChanges, 1);  // a late error leaves the page where it is
}

// A page asks for its bytes once per load: when it asks again (it was loaded
// anew), the rest of the earlier push is dropped and the bytes go again, whole.
TEST_F(DocumentViewControllerTest, ASecondAskForTheBytesReplacesTheQueuedPush) {
  auto controller = make();
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
  const int generation = controller->generation();
  controller->receive(QStringLiteral(R"({"type":"needBytes"})"));
  controller->scriptFinished(generation);  // bytesBegin; bytesChunk is on its way
  controller->receive(QStringLiteral(R"({"type":"needBytes"})"));
  // Eight completions are more than needed. The first ends the chunk already sent and releases the
  // new bytesBegin, the next two release the new chunk and end, and the rest find nothing queued.
  // The first push's bytesEnd must not appear.
  for (int i = 0; i < 8; ++i) controller->scriptFinished(generation);
  QStringList kinds;
  for (const QString& script : record_.scripts) {
    // Takes the text between the escaped \"type\":\" and the next \", which is the message's type
    // as it stands inside the script's string literal.
    kinds << script.section(QStringLiteral("\\\"type\\\":\\\""), 1).section(QStringLiteral("\\\""), 0, 0);
  }
  EXPECT_EQ(kinds, (QStringList{"bytesBegin", "bytesChunk", "bytesBegin", "bytesChunk", "bytesEnd"}));
}

TEST_F(DocumentViewControllerTest, PageFailures) {
  struct Row {
    const char* name;
    QString message;
    QString failure;  // empty: the message is dropped
  };
  // A value that is not an object decodes to a bad_message error and so fails the document. Text
  // that is not JSON, an error whose payload is not an object, and an unknown type all leave it
  // rendering.
  const Row rows[] = {
      {"page error", QStringLiteral(R"({"type":"error","payload":{"code":"bad_zip","detail":"no part"}})"),
       QStringLiteral("renderer_crashed (bad_zip: no part)")},
      {"not an object", QStringLiteral("42"), QStringLiteral("renderer_crashed (bad_message: null)")},
      {"not json", QStringLiteral("{oops"), QString()},
      {"payload not an object", QStringLiteral(R"({"type":"error","payload":"x"})"), QString()},
      {"unknown type", QStringLiteral(R"({"type":"hello"})"), QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto controller = make();
    openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
    controller->receive(row.message);
    if (row.failure.isEmpty()) {
      EXPECT_EQ(controller->statusName(), QStringLiteral("rendering"));
    } else {
      EXPECT_EQ(controller->statusName(), QStringLiteral("failed"));
      EXPECT_EQ(controller->failureText(), row.failure);
    }
  }
}

// Ready is not final: a page error still moves the document to failed. Without a detail member,
// the failure text shows null in its place.
TEST_F(DocumentViewControllerTest, ErrorAfterRenderedFails) {
  auto controller = make();
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
  controller->receive(QStringLiteral(R"({"type":"rendered"})"));
  controller->receive(QStringLiteral(R"({"type":"error","payload":{"code":"lost"}})"));
  EXPECT_EQ(controller->statusName(), QStringLiteral("failed"));
  EXPECT_EQ(controller->failureText(), QStringLiteral("renderer_crashed (lost: null)"));
}

TEST_F(DocumentViewControllerTest, SilentPageTimesOutAndALateRenderedIsIgnored) {
  // The page is never answered for, so the 50 ms render timer runs out. The rendered message that
  // follows must neither revive the document nor add a fourth status.
  auto controller = make(50ms);
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
  ASSERT_TRUE(waitUntil([&] { return controller->statusName() == QStringLiteral("failed"); }));
  EXPECT_EQ(controller->failureCode(), QStringLiteral("renderer_timeout"));
  controller->receive(QStringLiteral(R"({"type":"rendered"})"));
  EXPECT_EQ(controller->statusName(), QStringLiteral("failed"));
  EXPECT_FALSE(controller->rendered());
  EXPECT_EQ(record_.statuses, (QStringList{"preparing", "rendering", "failed"}));
}

TEST_F(DocumentViewControllerTest, RenderedInTimeStopsTheTimer) {
  auto controller = make(100ms);
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "a\n"));
  controller->receive(QStringLiteral(R"({"type":"rendered"})"));
  // Sleeps past the 100 ms limit without running events, then processes them, so a timer still
  // running would fire here and turn ready into failed.
  QThread::msleep(150);
  QCoreApplication::processEvents();
  EXPECT_EQ(controller->statusName(), QStringLiteral("ready"));
}

// Where the page cannot run, the document's text is all there is: it stays on
// screen, and no timeout replaces it with a failure.
TEST_F(DocumentViewControllerTest, TextOnlyDocumentIsReadyWithoutWaitingForAPage) {
  auto controller = make(50ms);
  controller->showTextOnly();
  // Cleared after the switch to text, so the statuses compared below are those of opening the file
  // alone.
  record_ = {};
  controller->openFile(writeDocument(QStringLiteral("t.csv"), "Tea,3\n"));
  ASSERT_TRUE(waitUntil([&] { return controller->statusName() == QStringLiteral("ready"); }));
  // Twice the 50 ms render timeout, to show that no timer was left running for a page that is not
  // there.
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(controller->statusName(), QStringLiteral("ready"));
  EXPECT_EQ(controller->plainText(), QStringLiteral("Tea,3\n"));
  EXPECT_EQ(record_.statuses, (QStringList{"preparing", "ready"}));
  // Nothing is sent to a page that does not run.
  controller->search(QStringLiteral("Tea"));
  EXPECT_TRUE(record_.scripts.isEmpty());
}

// An engine that fails before its page said anything leaves the document's text;
// once the page has spoken, a lost page is the document's failure.
TEST_F(DocumentViewControllerTest, EngineThatDoesNotStartLeavesTheText) {
  struct Row {
    const char* name;
    bool pageSpoke;
    std::function<void(DocumentViewController&)> loss;
    QString status;
  };
  const auto gone = [](DocumentViewController& c) { c.rendererGone(); };
  const auto loadFailed = [](DocumentViewController& c) { c.pageLoadFailed(); };
  // What decides is whether the page has sent a message. Before that, either loss falls back to
  // text and ready. Afterwards a lost process fails the document, while a load failure is ignored
  // and rendering goes on.
  const Row rows[] = {
      {"process gone at once", false, gone, QStringLiteral("ready")},
      {"page not loaded", false, loadFailed, QStringLiteral("ready")},
      {"process gone after the page spoke", true, gone, QStringLiteral("failed")},
      {"load failure after the page spoke", true, loadFailed, QStringLiteral("rendering")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto controller = make(100ms);
    openAndWaitForPage(*controller, writeDocument(QStringLiteral("t.csv"), "Tea,3\n"));
    // Asking for the bytes is enough to count as having spoken; the page need not have rendered
    // anything.
    if (row.pageSpoke) controller->receive(QStringLiteral(R"({"type":"needBytes"})"));
    row.loss(*controller);
    EXPECT_EQ(controller->statusName(), row.status);
    EXPECT_EQ(controller->textOnly(), row.status == QStringLiteral("ready"));
    if (row.status == QStringLiteral("ready")) {
      QThread::msleep(150);
      QCoreApplication::processEvents();
      EXPECT_EQ(controller->statusName(), QStringLiteral("ready")) << "the render timer was stopped";
    }
  }
}

TEST_F(DocumentViewControllerTest, DocumentsThatFailBeforeAnyPage) {
  struct Row {
    const char* name;
    QString file;
    QByteArray bytes;  // none: the file is not there
    QString code;
  };
  // QByteArray("") is empty but not null, so a file of zero bytes is written. The default
  // QByteArray() is null, which marks the file that must not exist.
  const Row rows[] = {
      {"empty file", QStringLiteral("empty.docx"), QByteArray(""), QStringLiteral("corrupt_document")},
      {"missing file", QStringLiteral("gone.docx"), QByteArray(), QStringLiteral("not_found")},
      {"unknown kind", QStringLiteral("x.bin"), QByteArray("\x01\x02\x03", 3), QStringLiteral("unsupported_format")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one fixture, so statuses of the row before must be cleared. rootCalls_ is
    // left to add up, because the check after the loop covers all rows together.
    record_ = {};
    auto controller = make();
    const QString path = row.bytes.isNull() ? dir_.filePath(row.file) : writeDocument(row.file, row.bytes);
    controller->openFile(path);
    ASSERT_TRUE(waitUntil([&] { return controller->statusName() == QStringLiteral("failed"); }));
    EXPECT_EQ(controller->failureCode(), row.code);
    EXPECT_TRUE(controller->pageUrl().isEmpty());
    EXPECT_EQ(record_.statuses, (QStringList{"preparing", "failed"}));
  }
  EXPECT_EQ(rootCalls_, 0);  // no workspace was ever made
}

TEST_F(DocumentViewControllerTest, MissingFileDetailIsTheReadingError) {
  auto controller = make();
  controller->openFile(dir_.filePath(QStringLiteral("gone.csv")));
  ASSERT_TRUE(waitUntil([&] { return controller->statusName() == QStringLiteral("failed"); }));
  // The text is the failure code followed by the system's own message in parentheses, so the check
  // looks for part of that message and not the whole.
  EXPECT_TRUE(controller->failureText().startsWith(QStringLiteral("not_found (")));
  EXPECT_TRUE(controller->failureText().contains(QStringLiteral("No such file"))) << controller->failureText().toStdString();
}

TEST_F(DocumentViewControllerTest, PdfIsReadyWithoutAPage) {
  auto controller = make();
  controller->openFile(writeDocument(QStringLiteral("a.pdf"), "%PDF-1.7\n%%EOF\n"));
  ASSERT_TRUE(waitUntil([&] { return controller->statusName() == QStringLiteral("ready"); }));
  EXPECT_EQ(controller->formatName(), QStringLiteral("pdf"));
  EXPECT_TRUE(controller->pageUrl().isEmpty());
  // A PDF gets no page address, so it goes from preparing straight to ready with no rendering
  // between.
  EXPECT_EQ(record_.statuses, (QStringList{"preparing", "ready"}));
}

TEST_F(DocumentViewControllerTest, PlainTextShowsAsAConvertedPage) {
  auto controller = make();
  // Braces and the backslash are control characters in RTF and the é is two bytes of UTF-8. The
  // page is given RTF, but plainText must return the characters as they were in the file.
  openAndWaitForPage(*controller, writeDocument(QStringLiteral("notes.txt"), "Caf\xc3\xa9 {x}\n\\ second"));
  EXPECT_EQ(controller->formatName(), QStringLiteral("rtf"));
  EXPECT_EQ(controller->plainText(), QStringLiteral("Caf\u00e9 {x}\n\\ second"));
}

TEST_F(DocumentViewControllerTest, OnlyTheLatestPreparationCounts) {
  // The 150 ms delay in the root callback leaves time for the second file to be opened before the
  // first preparation can finish.
  auto controller = make(20s, 150ms);
  controller->openFile(writeDocument(QStringLiteral("first.csv"), "first\n"));
  const int firstGeneration = controller->generation();
  controller->openFile(writeDocument(QStringLiteral("second.csv"), "second\n"));
  ASSERT_TRUE(waitUntil([&] { return controller->statusName() == QStringLiteral("rendering"); }));
  EXPECT_EQ(controller->plainText(), QStringLiteral("second\n"));
  // The first, asked to stop, ends one way or the other; its result goes to nobody.
  work_->waitForIdle();
  // Once the work is idle, pumping delivers any result still queued, so a late one from the first
  // file would show in the checks below. A single preparing is recorded, as the second opening
  // finds that status already set.
  pumpEvents();
  EXPECT_EQ(controller->plainText(), QStringLiteral("second\n"));
  EXPECT_EQ(record_.statuses, (QStringList{"preparing", "rendering"}));

  // A script completion of the earlier page does not move the new page's queue.
  controller->receive(QStringLiteral(R"({"type":"needBytes"})"));
  ASSERT_EQ(record_.scripts.size(), 1);
  // The bytesBegin script is still out for the second document. A completion with the first one's
  // generation must not release bytesChunk, so the count stays at 1.
  controller->scriptFinished(firstGeneration);
  EXPECT_EQ(record_.scripts.size(), 1);
}

TEST_F(DocumentViewControllerTest, DisposingDuringPreparationReportsNothing) {
  // The root callback sleeps longer than the render timeout, and the controller is destroyed
  // straight after opening. Preparing is announced within openFile, so it is the one status
  // recorded; neither a result nor a timeout may add another.
  auto controller = make(50ms, 150ms);
  controller->openFile(writeDocument(QStringLiteral("t.csv"), "a\n"));
  controller.reset();
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(record_.statuses, QStringList{"preparing"});
}

// The page closes on the UI thread: it never waits for a preparation, which
// goes on without it and is dropped.
TEST_F(DocumentViewControllerTest, ClosingDuringALongPreparationDoesNotWait) {
  auto controller = make(20s, 1500ms);
  controller->openFile(writeDocument(QStringLiteral("t.csv"), "a\n"));
  // Waits until the preparation is inside its 1500 ms callback. A destructor that waited for it
  // would then take well over the 500 ms allowed below.
  ASSERT_TRUE(waitUntil([&] { return rootCalls_ == 1; }));
  QElapsedTimer closing;
  closing.start();
  controller.reset();
  EXPECT_LT(closing.elapsed(), 500);
  // The workspace it built nobody took: it goes.
  EXPECT_TRUE(waitUntil([&] {
    work_->waitForIdle();
    // The root folder itself may stay, as long as nothing is left in it.
    return !fs::exists(root_) || fs::is_empty(root_);
  }));
}

TEST_F(DocumentViewControllerTest, AWorkspaceGoesWhenItsLastPageCloses) {
  auto first = make();
  auto second = make();
  const QString path = writeDocument(QStringLiteral("t.csv"), "a\n");
  openAndWaitForPage(*first, path);
  openAndWaitForPage(*second, path);
  const fs::path folder = first->workspaceDir().toStdString();
  // Two controllers showing the same file share one folder, so closing the first must not remove
  // it. The folder goes when the second lets go too.
  ASSERT_EQ(second->workspaceDir().toStdString(), folder);

  first.reset();
  // Removal may still be under way when reset returns, so the work is left to settle before the
  // folder is looked for.
  work_->waitForIdle();
  EXPECT_TRUE(fs::is_regular_file(folder / "viewer.html")) << "the second page still shows it";
  // Opening another document lets go of the one shown before.
  openAndWaitForPage(*second, writeDocument(QStringLiteral("u.csv"), "b\n"));
  work_->waitForIdle();
  EXPECT_FALSE(fs::exists(folder));
  const fs::path next = second->workspaceDir().toStdString();
  second.reset();
  work_->waitForIdle();
  EXPECT_FALSE(fs::exists(next));
}

// The end of the viewer's work waits for a preparation still building, then
// removes every workspace, the late one too.
TEST_F(DocumentViewControllerTest, TheEndOfTheWorkLeavesNoWorkspace) {
  auto shown = make();
  openAndWaitForPage(*shown, writeDocument(QStringLiteral("shown.csv"), "a\n"));
  auto late = make(20s, 300ms);
  late->openFile(writeDocument(QStringLiteral("late.csv"), "b\n"));
  // The first call came from the shown document. The second means the late preparation is inside
  // its 300 ms callback, so it is still building when its controller and then the work are
  // destroyed.
  ASSERT_TRUE(waitUntil([&] { return rootCalls_ == 2; }));
  late.reset();
  // Must return after the late preparation has ended and the root is gone, since the checks that
  // follow do not wait.
  work_.reset();
  EXPECT_EQ(rootCalls_, 2);
  EXPECT_FALSE(fs::exists(root_));
  shown.reset();  // after its work: lets go of nothing and does not crash
}

}  // namespace
}  // namespace voma
