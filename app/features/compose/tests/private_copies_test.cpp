// Plain copies of the user's files stay private: attaching, viewing (thumbnail,
// viewer, document viewer, another program), saving a copy, exporting, the AI
// session's held file and its draft's file, files handed in from outside and a
// book's cropped cover, each run as its page runs it, leave nothing in the system temporary folder and
// nothing in the private folder that anyone but this user may read.
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "domain/platform/private_temp.h"
#include "features/ai/ai_session_model.h"
#include "features/compose/attach_face.h"
#include "features/compose/attachment_viewer.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/external_open.h"
#include "features/export/book_export.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/incoming/share_staging.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/fresh_temp_folders.h"
#include "state/tests/ledger_fixture.h"
#include "state/viewer/document_view_controller.h"
#include "state/viewer/tests/fake_viewer_assets.h"
#include "state/viewer/viewer_work.h"
#include "state/viewer/viewer_workspace_root.h"
#include "widgets/cover_cropper.h"

namespace voma::tests {
namespace {

namespace fs = std::filesystem;

// A picture of noise, which no encoder makes much smaller: width by height pixels.
QString noisePicture(const QString& path, int width, int height) {
  QImage noise(width, height, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) noise.setPixel(x, y, random.generate());
  }
  EXPECT_TRUE(noise.save(path));
  return path;
}

class PrivateCopiesTest : public RealWindowFixture<LedgerFixture> {
 protected:
  void SetUp() override {
    RealWindowFixture<LedgerFixture>::SetUp();
    const fs::path root(dir.path().toStdString());
    folders.emplace(root / "temp");
    chosen = root / "chosen";
    fs::create_directories(chosen);
    setSystemOpener([](const QUrl&) { return true; });
  }
  void TearDown() override {
    setSystemOpener([](const QUrl&) { return false; });
    VomaScope::attach(nullptr);
    RealWindowFixture<LedgerFixture>::TearDown();
    folders.reset();
  }

  QVariantMap stored(const std::string& name, const Bytes& bytes, const std::string& mime) {
    const auto file = resultOf(state->ledger().saveTxFile("b1", bytes, mime, name));
    EXPECT_TRUE(file);
    storedFiles.push_back(*file);
    return {{"id", QString::fromStdString(file->id)}, {"name", QString::fromStdString(name)},
            {"mime", QString::fromStdString(mime)}, {"size", static_cast<qint64>(bytes.size())}};
  }

  // Nothing in the system temporary folder; below the runtime folder only
  // folders of mode 0700 and files of mode 0600. Gives how many entries the
  // runtime folder holds, so that a step can show it wrote there at all.
  int expectPrivate(const std::string& step) {
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folders->tmp)) {
      left.push_back(entry.path().lexically_relative(folders->tmp).string());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << step << ": left in the system temporary folder";
    int entries = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folders->runtime)) {
      ++entries;
      const std::string name = entry.path().lexically_relative(folders->runtime).string();
      struct stat info {};
      if (lstat(entry.path().c_str(), &info) != 0) continue;  // gone meanwhile
      if (S_ISDIR(info.st_mode)) {
        EXPECT_EQ(info.st_mode & 07777, 0700u) << step << ": the folder " << name;
      } else if (S_ISREG(info.st_mode)) {
        EXPECT_EQ(info.st_mode & 07777, 0600u) << step << ": the file " << name;
      } else {
        ADD_FAILURE() << step << ": neither a file nor a folder: " << name;
      }
    }
    return entries;
  }

  static bool waitUntil(const std::function<bool()>& done, int ms = 10000) { return QTest::qWaitFor(done, ms); }

  std::optional<FreshTempFolders> folders;
  fs::path chosen;  // where the user saves and exports
  std::vector<TxFile> storedFiles;
};

TEST_F(PrivateCopiesTest, NoPathLeavesACopyInTheTemporaryFolderOrOpenToOthers) {
  // Every way of finding the temporary folder leads to the fresh one.
  const QString tmp = QString::fromStdString(folders->tmp.string());
  ASSERT_EQ(fs::temp_directory_path(), folders->tmp);
  ASSERT_EQ(QDir::tempPath(), tmp);
  ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::TempLocation), tmp);
  ASSERT_EQ(privateTempBase(), folders->runtime);

  AppState& s = withBook();
  asOwner();
  VomaScope::attach(&s);
  const QString outside = QString::fromStdString(dir.path().toStdString());
  // Over the attachment limit: fitted into a smaller copy when attached or handed in.
  const QString large = noisePicture(outside + "/large.png", 1800, 1800);
  ASSERT_GT(QFileInfo(large).size(), 8'388'608);
  // Under it, yet made smaller when handed in.
  const QString photo = noisePicture(outside + "/photo.png", 1200, 900);

  // Attached on the entry sheet: the fitted copy waits in the private folder.
  {
    ComposeSheet sheet;
    sheet.setState(&s);
    sheet.open();
    sheet.addFiles({QUrl::fromLocalFile(large)});
    ASSERT_TRUE(waitUntil([&] { return !sheet.addingFiles() && !sheet.fileNames().isEmpty(); }));
    EXPECT_GT(expectPrivate("attach"), 0);
    sheet.close();
  }

  // Viewed: a thumbnail, the viewer's pages, the document viewer's workspace, and
  // a copy handed to another program.
  const QVariantList files{stored("receipt.png", Bytes(16, 0x42), "image/png"),
                           stored("sheet.csv", Bytes{'a', ',', 'b', '\n', '1', ',', '2', '\n'}, "text/csv")};
  {
    AttachFaceSource face;
    face.setState(&s);
    face.setProperty("bookId", "b1");
    face.setProperty("fileId", files[0].toMap()["id"]);
    face.setProperty("name", "receipt.png");
    face.setProperty("mime", "image/png");
    face.setProperty("size", 16);
    face.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return !face.picture().isEmpty(); }));
    EXPECT_GT(expectPrivate("a thumbnail"), 0);
  }
  AttachmentViewerModel viewer;
  viewer.setState(&s);
  viewer.setBookId("b1");
  viewer.setFiles(files);
  viewer.prepare(0);
  viewer.prepare(1);
  const auto ready = [&](int index) { return viewer.pages()[index].toMap()["state"].toString() == "ready"; };
  ASSERT_TRUE(waitUntil([&] { return ready(0) && ready(1); }));
  EXPECT_GT(expectPrivate("the viewer"), 0);
  {
    const fs::path assets = fs::path(dir.path().toStdString()) / "assets";
    writeFakeViewerAssets(assets);
    ViewerWork work(viewerWorkspaceRoot());
    DocumentViewController::Setup setup;
    setup.assets = assets;
    setup.workspaceRoot = [] { return openViewerWorkspaceRoot(); };
    setup.work = &work;
    DocumentViewController document(setup);
    document.showTextOnly();
    document.openFile(viewer.pages()[1].toMap()["path"].toString());
    ASSERT_TRUE(waitUntil([&] { return document.status() == DocumentViewController::Status::ready; }))
        << document.failureText().toStdString();
    ASSERT_FALSE(document.workspaceDir().isEmpty());
    EXPECT_GT(expectPrivate("the document viewer"), 0);
  }
  QSignalSpy opened(&viewer, &AttachmentViewerModel::openFinished);
  viewer.openExternally(1);
  ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
  EXPECT_TRUE(opened.at(0).at(0).toBool());
  expectPrivate("another program");

  // Saved as a copy where the user chose.
  QSignalSpy saved(&viewer, &AttachmentViewerModel::saveFinished);
  viewer.saveCopy(0, QUrl::fromLocalFile(QString::fromStdString((chosen / "copy.png").string())),
                  QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
  ASSERT_TRUE(waitUntil([&] { return saved.count() == 1; }));
  EXPECT_TRUE(saved.at(0).at(0).toBool());
  expectPrivate("save a copy");

  // Exported with its pictures and files.
  {
    TxExtras extras;
    extras.files = storedFiles;
    ASSERT_EQ(s.ledger().addTx("a-cny", 1250, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
    BookExport exporter;
    exporter.setBookId("b1");
    exporter.setImages(true);
    exporter.setAttachments(true);
    const QString target = QUrl::fromLocalFile(QString::fromStdString((chosen / "ledger.xlsx").string())).toString();
    QObject::connect(&exporter, &BookExport::question, &exporter, [&] { exporter.answer(true); });
    QObject::connect(&exporter, &BookExport::saveAsked, &exporter, [&] { exporter.saveTo(target); });
    exporter.startExport();
    ASSERT_TRUE(waitUntil([&] { return !exporter.running(); }, 20000));
    EXPECT_TRUE(fs::exists(chosen / "ledger.xlsx"));
    expectPrivate("export");
  }

  // The AI session's held file, handed in from outside and swapped for its smaller
  // copy; a draft's file taken into the entry sheet.
  {
    AiSessionModel session;
    const ShareItem piece{"photo.png", photo.toStdString(), QFileInfo(photo).size(), std::nullopt};
    EXPECT_EQ(resultOf(session.takeShare({piece})).size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return session.heldName() == "photo.jpg"; }));
    expectPrivate("the AI's held file");
    session.close();

    AiDraft draft;
    draft.kind = BookDocKind::expense;
    draft.fileName = "invoice.pdf";
    draft.fileBytes = std::vector<std::uint8_t>{'%', 'P', 'D', 'F'};
    ComposeSheet sheet;
    sheet.setState(&s);
    sheet.openSeed(draft);
    ASSERT_TRUE(waitUntil([&] { return !sheet.addingFiles() && sheet.fileNames().contains("invoice.pdf"); }));
    EXPECT_GT(expectPrivate("the AI's draft file"), 0);
    sheet.close();
  }

  // Handed in from outside: to the open entry sheet, and staged for an editor.
  {
    ComposeSheet sheet;
    sheet.setState(&s);
    sheet.open();
    sheet.acceptShare({SharedFile{"photo.png", photo.toStdString(), QFileInfo(photo).size(), std::nullopt}});
    ASSERT_TRUE(waitUntil([&] { return sheet.fileNames() == QStringList{"photo.jpg"}; }));
    EXPECT_GT(expectPrivate("incoming, to the entry sheet"), 0);
    sheet.close();
  }
  const ShareBatch staged = resultOf(stageSharePaths({large.toStdString()}, {}));
  ASSERT_EQ(staged.pieces.size(), 1u);
  EXPECT_NE(staged.pieces[0].path, large.toStdString()) << "a fitted copy";
  EXPECT_GT(expectPrivate("incoming, staged"), 0);

  // A book's cover, cropped from a photo.
  CoverCropper cropper;
  cropper.setSize({456, 700});
  cropper.setSource(photo);
  ASSERT_TRUE(cropper.loaded());
  ASSERT_FALSE(cropper.commit().isEmpty());
  EXPECT_GT(expectPrivate("a cropped cover"), 0);
}

}  // namespace
}  // namespace voma::tests
