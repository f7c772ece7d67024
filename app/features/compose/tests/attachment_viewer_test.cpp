// The viewer's pages and hand-outs over a real ledger: stored files are copied
// into the viewer's private folder (gone with the viewer), saved as copies, and
// handed to other programs only when their kind is one we accept.
#include "features/compose/attachment_routing.h"
#include "features/compose/attachment_viewer.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "domain/attach/attach_kind.h"
#include "domain/platform/private_temp.h"
#include "features/compose/attach_face.h"
#include "features/compose/external_open.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

namespace fs = std::filesystem;

class AttachmentViewerTest : public LedgerFixture {
 protected:
  // The program's other tests draw windows: the shared application must be a GUI one.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    LedgerFixture::SetUp();
    runtime = fs::path(dir.path().toStdString()) / "run";
    fs::create_directories(runtime);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) oldRuntime = old;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setSystemOpener([this](const QUrl& url) {
      opened.push_back(url.toLocalFile().toStdString());
      return launches;
    });
  }
  void TearDown() override {
    setSystemOpener([](const QUrl&) { return false; });
    LedgerFixture::TearDown();
    if (oldRuntime) {
      setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  QVariantMap stored(AppState& s, const std::string& name, const std::string& text, const std::string& mime) {
    const auto file = resultOf(s.ledger().saveTxFile("b1", Bytes(text.begin(), text.end()), mime, name));
    EXPECT_TRUE(file);
    return {{"id", QString::fromStdString(file->id)}, {"name", QString::fromStdString(name)},
            {"mime", QString::fromStdString(mime)}, {"size", static_cast<qint64>(text.size())}};
  }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Waits up to five seconds of real time: work on the viewer's pool posts no event
  // until it is done, so counting idle passes of the event loop would give up at once.
  template <typename Done>
  static bool waitUntil(Done done) {
    return QTest::qWaitFor(done, 5000);
  }

  fs::path runtime;
  std::optional<std::string> oldRuntime;
  std::vector<std::string> opened;
  bool launches = true;
};

TEST_F(AttachmentViewerTest, PagesAreCopiedPrivatelyAndGoWithTheViewer) {
  AppState& s = withBook();
  auto viewer = std::make_unique<AttachmentViewerModel>();
  viewer->setState(&s);
  viewer->setBookId("b1");
  viewer->setFiles({stored(s, "receipt.pdf", "%PDF-1.4 body", "application/pdf"),
                    stored(s, "a/b:c.txt", "text", "text/plain")});
  EXPECT_TRUE(viewer->opensInViewer(0));
  EXPECT_FALSE(viewer->opensInViewer(1)) << "text opens in the document viewer";

  viewer->prepare(1);
  ASSERT_TRUE(waitUntil([&] { return viewer->pages()[1].toMap()["state"].toString() == "ready"; }));
  const fs::path copy = viewer->pages()[1].toMap()["url"].toUrl().toLocalFile().toStdString();
  EXPECT_EQ(copy.filename(), "a_b_c.txt");
  EXPECT_EQ(contents(copy), "text");
  EXPECT_EQ(copy.parent_path().parent_path(), viewer->workspace());
  EXPECT_EQ(viewer->workspace().parent_path(), privateTempDirPath(runtime));
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A stored file the ledger no longer has: the page fails, nothing is written.
  viewer->setFiles({QVariantMap{{"id", "gone"}, {"name", "x.png"}, {"mime", "image/png"}}});
  viewer->prepare(0);
  ASSERT_TRUE(waitUntil([&] { return viewer->pages()[0].toMap()["state"].toString() == "failed"; }));

  const fs::path workspace = viewer->workspace();
  viewer.reset();
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(workspace); })) << "the viewer's copies go with it";
}

TEST_F(AttachmentViewerTest, OnlyAcceptedKindsAreHandedToOtherPrograms) {
  AppState& s = withBook();
  AttachmentViewerModel viewer;
  viewer.setState(&s);
  viewer.setBookId("b1");
  const struct {
    std::string name;
    bool handedOut;
  } rows[] = {{"receipt.pdf", true}, {"Sheet.XLSX", true}, {"x.exe", false},
              {"run.sh", false},     {"app.desktop", false}, {"invoice.pdf.exe", false}};
  for (const auto& row : rows) {
    opened.clear();
    viewer.setFiles({stored(s, row.name, "bytes", "application/octet-stream")});
    QSignalSpy finished(&viewer, &AttachmentViewerModel::openFinished);
    viewer.openExternally(0);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; })) << row.name;
    EXPECT_EQ(finished.at(0).at(0).toBool(), row.handedOut) << row.name;
    ASSERT_EQ(opened.size(), row.handedOut ? 1u : 0u) << row.name;
    if (row.handedOut) {
      const fs::path copy = opened[0];
      EXPECT_EQ(copy.filename(), row.name);
      EXPECT_TRUE(copy.parent_path().filename().string().starts_with("voma-external-"));
      EXPECT_EQ(contents(copy), "bytes");
    }
  }

  // No program for the type: the copy is deleted again and the user told.
  launches = false;
  opened.clear();
  viewer.setFiles({stored(s, "notes.txt", "bytes", "text/plain")});
  QSignalSpy finished(&viewer, &AttachmentViewerModel::openFinished);
  viewer.openExternally(0);
  ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(opened[0]).parent_path()));

  // Saving a copy works whatever the kind.
  QTemporaryDir target;
  viewer.setFiles({stored(s, "x.exe", "MZ", "application/octet-stream")});
  QSignalSpy saved(&viewer, &AttachmentViewerModel::saveFinished);
  viewer.saveCopy(0, QUrl::fromLocalFile(target.filePath("copy.exe")), QUrl::fromLocalFile(target.path()));
  ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
  EXPECT_TRUE(saved.at(0).at(0).toBool());
  EXPECT_EQ(contents(target.filePath("copy.exe").toStdString()), "MZ");
}

// Shared through the share sheet's stand-in, the chosen attachments arrive under
// their safe names, from the viewer's own copies, which go with the viewer; a
// file of that name already there keeps its place.
TEST_F(AttachmentViewerTest, SharedFilesArriveUnderTheirSafeNames) {
  AppState& s = withBook();
  QTemporaryDir sheet;
  QFile existing(sheet.filePath("receipt.pdf"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("mine");
  existing.close();
  setenv("VOMA_TEST_SHARE_SHEET_DIR", sheet.path().toUtf8().constData(), 1);
  auto viewer = std::make_unique<AttachmentViewerModel>();
  viewer->setState(&s);
  viewer->setBookId("b1");
  viewer->setFiles({stored(s, "receipt.pdf", "%PDF-1.4 body", "application/pdf"),
                    stored(s, "photo.png", "png", "image/png"),
                    stored(s, "a/b:c.txt", "text", "text/plain")});
  ASSERT_TRUE(viewer->shareStandIn());
  viewer->prepare(2);  // a page already shown is shared from its copy
  QSignalSpy finished(viewer.get(), &AttachmentViewerModel::shareFinished);
  viewer->share({2, 0}, QStringLiteral("email"));
  EXPECT_TRUE(viewer->sharing());
  viewer->share({1}, QStringLiteral("email"));  // one share at a time
  ASSERT_TRUE(waitUntil([&] { return finished.count() >= 1; }));
  unsetenv("VOMA_TEST_SHARE_SHEET_DIR");
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_FALSE(viewer->sharing());

  const fs::path folder = sheet.path().toStdString();
  std::set<std::string> arrived;
  for (const auto& entry : fs::directory_iterator(folder)) arrived.insert(entry.path().filename().string());
  EXPECT_EQ(arrived, (std::set<std::string>{"a_b_c.txt", "receipt.pdf", "receipt (2).pdf"}));
  EXPECT_EQ(contents(folder / "a_b_c.txt"), "text");
  EXPECT_EQ(contents(folder / "receipt (2).pdf"), "%PDF-1.4 body");
  EXPECT_EQ(contents(folder / "receipt.pdf"), "mine");
  EXPECT_EQ(viewer->pages()[1].toMap()["state"].toString(), "idle") << "what was not shared is not copied";

  const fs::path workspace = viewer->workspace();
  ASSERT_FALSE(workspace.empty());
  viewer.reset();
  EXPECT_TRUE(waitUntil([&] { return !fs::exists(workspace); })) << "the shared copies go with the viewer";
}

// A file that cannot be loaded ends the share with a failure and shares nothing.
TEST_F(AttachmentViewerTest, AShareWithAMissingFileFails) {
  QTemporaryDir sheet;
  setenv("VOMA_TEST_SHARE_SHEET_DIR", sheet.path().toUtf8().constData(), 1);
  AppState& s = withBook();
  AttachmentViewerModel viewer;
  viewer.setState(&s);
  viewer.setBookId("b1");
  viewer.setFiles({stored(s, "receipt.pdf", "%PDF", "application/pdf"), QVariantMap{{"id", "gone"}, {"name", "x.png"}}});
  QSignalSpy finished(&viewer, &AttachmentViewerModel::shareFinished);
  viewer.share({0, 1}, QStringLiteral("folder"));
  ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
  unsetenv("VOMA_TEST_SHARE_SHEET_DIR");
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(fs::is_empty(sheet.path().toStdString()));
  EXPECT_FALSE(viewer.sharing());
}

// Which viewer an attachment opens in: pictures and PDFs here, what the document
// viewer reads (plain text too) there, a known kind it cannot read in another
// program, anything else here by its kind.
TEST_F(AttachmentViewerTest, EachKindOpensWhereItCanBeShown) {
  enum class Opens { viewer, document, elsewhere };
  const struct {
    const char* name;
    const char* mime;
    Opens opens;
  } rows[] = {
      {"receipt.JPG", "image/jpeg", Opens::viewer},
      {"scan.pdf", "application/pdf", Opens::viewer},
      {"bank.csv", "text/csv", Opens::document},
      {"Letter.DOCX", "", Opens::document},
      {"budget.xlsx", "", Opens::document},
      {"old.xls", "application/vnd.ms-excel", Opens::document},
      {"deck.pptx", "", Opens::document},
      {"notes.txt", "text/plain", Opens::document},
      {"server.LOG", "", Opens::document},
      {"readme.text", "application/octet-stream", Opens::document},
      {"export.tsv", "text/tab-separated-values", Opens::document},
      {"budget.ods", "application/vnd.oasis.opendocument.spreadsheet", Opens::elsewhere},
      {"notes", "text/plain", Opens::viewer},
      {"setup.exe", "application/octet-stream", Opens::viewer},
      {"statement.pdf", "text/csv", Opens::viewer},
  };
  AttachmentViewerModel viewer;
  QVariantList files;
  for (const auto& row : rows) files.push_back(QVariantMap{{"name", row.name}, {"mime", row.mime}, {"path", "/nowhere"}});
  viewer.setFiles(files);
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    EXPECT_EQ(viewer.opensInViewer(i), rows[i].opens == Opens::viewer) << rows[i].name;
    EXPECT_EQ(viewer.opensInDocumentViewer(i), rows[i].opens == Opens::document) << rows[i].name;
    const char* words[] = {"viewer", "document", "elsewhere"};
    EXPECT_EQ(AttachmentRouting::routeOf(files[i].toMap()).toStdString(), words[static_cast<int>(rows[i].opens)])
        << rows[i].name;
  }
}

// A face whose name arrives after its bindings first read it still shows the
// kind's glyph and tint: they tell their readers when the name or type changes.
TEST_F(AttachmentViewerTest, FaceGlyphAndTintFollowALateName) {
  AttachFaceSource face;
  const int blank = face.property("icon").toInt();
  QSignalSpy changed(&face, &AttachFaceSource::kindChanged);
  face.setProperty("name", QStringLiteral("invoice.pdf"));
  EXPECT_GE(changed.count(), 1);
  EXPECT_NE(face.property("icon").toInt(), blank);
  EXPECT_EQ(face.property("icon").toInt(), static_cast<int>(attachIconOf(AttachKind::pdf, "invoice.pdf")));
  EXPECT_FALSE(face.property("tint").toString().isEmpty());
}

}  // namespace
}  // namespace voma::tests
