// Every QML file of the program loads: its imports are installed and its types
// resolve. A module missing from the installation fails here rather than when a
// user first opens the page or dialog that needs it.
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>

#include "features/shell/tests/real_window_fixture.h"
#include "widgets/file_dialog_guard.h"

namespace voma::tests {
namespace {

class QmlLoadTest : public RealWindowFixture<> {};

TEST_F(QmlLoadTest, EveryQmlFileOfTheProgramCompiles) {
  QQmlEngine engine;
  QStringList files;
  for (QDirIterator it(QStringLiteral(":/Voma"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();) {
    files << it.next();
  }
  ASSERT_TRUE(files.contains(QStringLiteral(":/Voma/features/compose/ComposePage.qml"))) << files.join(' ').toStdString();
  for (const QString& file : files) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
    while (component.isLoading()) QCoreApplication::processEvents();
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
  }
}

// Where the system has no file dialog of its own, Qt draws one from QML parts of
// its installation; those must load too.
TEST_F(QmlLoadTest, TheFileDialogsOwnPartsLoad) {
  QQmlEngine engine;
  EXPECT_EQ(FileDialogGuard::problemIn(engine).toStdString(), "");
}

}  // namespace
}  // namespace voma::tests
