// Sharing from the attachment viewer as a user does it, in a real window at a
// narrow and a wide size: the share button, the choice of files with "Select
// all", and the share sheet (its stand-in here), where the chosen files arrive
// under their safe names; the viewer's copies go when it closes.
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <set>

#include "domain/platform/private_temp.h"
#include "features/shell/tests/real_window_fixture.h"

namespace voma::tests {
namespace {

namespace fs = std::filesystem;

// Runs one complete share for each window width in a fresh QQuickView. Three temporary folders
// stand for the runtime directory, the attachments on disk and the place shared files land. SetUp
// points the environment at the first and last of these before the viewer's QML is created. The
// test then acts only through clicks on items found by name, and judges the outcome by listing the
// share folder and counting preview folders. Copying and clean-up finish in their own time, so
// those checks poll instead of reading once.
class AttachmentShareWindowTest : public RealWindowFixture<> {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime = old;
    setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
    setenv("VOMA_TEST_SHARE_SHEET_DIR", sheet.path().toUtf8().constData(), 1);
  }
  // The environment belongs to the whole process, so later tests would otherwise see folders that
  // are already deleted. An empty oldRuntime means the variable was not set, which differs from
  // set to an empty string, hence the unset.
  void TearDown() override {
    unsetenv("VOMA_TEST_SHARE_SHEET_DIR");
    if (oldRuntime) setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    RealWindowFixture<>::TearDown();
  }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }
  // With the error code passed in, a temp folder that does not exist yet gives an empty range and
  // a count of 0, not an exception.
  std::size_t previewFolders() const {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(privateTempDirPath(runtime.path().toStdString()), error)) {
      if (entry.path().filename().string().starts_with("voma-preview-")) ++count;
    }
    return count;
  }
  // ASSERT_TRUE leaves only this helper: a null item records a failure, but the calling test runs
  // on.
  static void click(QQuickView& view, QQuickItem* item) {
    ASSERT_TRUE(item);
    QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
  }
  // Gives null after three seconds without a match, so a caller that reads the result must check
  // it first.
  QQuickItem* waitFor(QQuickView& view, const char* name) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), QString::fromLatin1(name))) != nullptr; }, 3000);
    return found;
  }

  QTemporaryDir runtime, files, sheet;
  std::optional<std::string> oldRuntime;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(AttachmentShareWindowTest, ChosenFilesArriveUnderTheirSafeNames) {
  for (const int width : {420, 1280}) {
    SCOPED_TRACE(width);
    // A receipt.pdf left by the first width would satisfy the wait below before the second share
    // had delivered anything.
    for (const auto& entry : fs::directory_iterator(sheet.path().toStdString())) fs::remove(entry.path());
    // The files on disk are called 1, 2 and 3, so the names that arrive can only come from the
    // "name" entries.
    const QVariantList attached{
        QVariantMap{{"name", "scan.png"}, {"mime", "image/png"}, {"size", 3}, {"path", writeFile("1", "png")}},
        QVariantMap{{"name", "notes/march:2.txt"}, {"mime", "text/plain"}, {"size", 5}, {"path", writeFile("2", "notes")}},
        QVariantMap{{"name", "receipt.pdf"}, {"mime", "application/pdf"}, {"size", 4}, {"path", writeFile("3", "%PDF")}}};

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(width, 760);
    const QString hostPath = files.filePath(QStringLiteral("Host.qml"));
    QFile hostFile(hostPath);
    ASSERT_TRUE(hostFile.open(QIODevice::WriteOnly));
    // The host gives C++ one function to call, and returns the page so that its "sharing" property
    // can be read later.
    hostFile.write(R"(import QtQuick
Item {
    id: host
    function openViewer(files, index) {
        const viewer = Qt.createComponent("qrc:/Voma/features/compose/AttachmentViewer.qml")
        const page = viewer.createObject(host, { files: files, startIndex: index })
        page.open()
        return page
    }
})");
    hostFile.close();
    view.setSource(QUrl::fromLocalFile(hostPath));
    QQuickItem* root = view.rootObject();
    ASSERT_TRUE(root) << view.errors().value(0).toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QVariant page;
    QMetaObject::invokeMethod(root, "openViewer", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, attached), Q_ARG(QVariant, 1));

    // The choice starts with the file in view; "Select all" takes the rest.
    click(view, waitFor(view, "preview-share"));
    QQuickItem* all = waitFor(view, "share-select-all");
    ASSERT_TRUE(all);
    // While only some files are chosen the value is not a boolean at all, so the type is checked;
    // toBool() would hide the difference.
    EXPECT_NE(all->property("value").typeId(), QMetaType::Bool) << "mixed: one of three";
    ASSERT_TRUE(waitFor(view, "share-file-1"));
    EXPECT_TRUE(waitFor(view, "share-file-1")->property("value").toBool());
    click(view, all);
    EXPECT_TRUE(all->property("value").toBool());
    click(view, waitFor(view, "share-file-0"));  // and the picture left out again
    click(view, waitFor(view, "share-confirm"));

    // The folder is listed only after a further pause, so that a file that should not have been
    // shared has time to show up.
    ASSERT_TRUE(settleUntil([&] { return fs::exists(fs::path(sheet.path().toStdString()) / "receipt.pdf"); }));
    settle(100);
    std::set<std::string> arrived;
    for (const auto& entry : fs::directory_iterator(sheet.path().toStdString())) arrived.insert(entry.path().filename().string());
    EXPECT_EQ(arrived, (std::set<std::string>{"notes_march_2.txt", "receipt.pdf"}));
    EXPECT_EQ(contents(fs::path(sheet.path().toStdString()) / "notes_march_2.txt"), "notes");

    // Closed, the viewer takes its copies with it.
    EXPECT_EQ(previewFolders(), 1u);
    // The files can be in the folder before the page has ended its share, so the close button
    // waits for the flag.
    ASSERT_TRUE(settleUntil([&] { return !qvariant_cast<QObject*>(page)->property("sharing").toBool(); }));
    click(view, waitFor(view, "preview-close"));
    EXPECT_TRUE(settleUntil([&] { return previewFolders() == 0; }));
  }
}

}  // namespace
}  // namespace voma::tests
