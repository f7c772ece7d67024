// Runs the real program offscreen and checks what it tells the outside world.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  // A program with its own empty home, so it never touches the user's data.
  void start(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(VOMA_PROGRAM, arguments);
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  // The file's content once it appears, or nothing within the deadline.
  static std::optional<QByteArray> waitForFile(const QString& path, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) return file.readAll();
      QThread::msleep(20);
    }
    return std::nullopt;
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  QTemporaryDir home;
  QProcess program;
};

TEST_F(ProgramTest, ProbeSaysReadyAfterTheFirstFrame) {
  const QString probe = home.filePath("probe.txt");
  start({"--startup-probe=" + probe, "--startup-probe=" + home.filePath("second.txt")});
  const auto content = waitForFile(probe, 30000);
  ASSERT_TRUE(content.has_value()) << "no probe file was written";
  EXPECT_EQ(*content, "ready");
  EXPECT_EQ(program.state(), QProcess::Running) << "the program stays up after start-up";
  EXPECT_FALSE(QFile::exists(home.filePath("second.txt"))) << "only the first probe option counts";
}

TEST_F(ProgramTest, ASecondStartFindsTheCatalogOfTheFirst) {
  const QString probe = home.filePath("probe.txt");
  start({"--startup-probe=" + probe});
  ASSERT_EQ(waitForFile(probe, 30000), QByteArray("ready"));
  program.kill();
  program.waitForFinished(5000);
  const QString preferences = home.filePath("config/Voma/Voma.conf");
  const QString catalog = QSettings(preferences, QSettings::IniFormat).value("book_catalog").toString();
  EXPECT_TRUE(catalog.contains(R"("books":[])")) << catalog.toStdString();

  QFile::remove(probe);
  start({"--startup-probe=" + probe});
  ASSERT_EQ(waitForFile(probe, 30000), QByteArray("ready"));
  EXPECT_EQ(QSettings(preferences, QSettings::IniFormat).value("book_catalog").toString(), catalog);
}

TEST_F(ProgramTest, PurgeExitsWithZeroAndWritesNoProbe) {
  const QString probe = home.filePath("probe.txt");
  start({"--startup-probe=" + probe, "--purge-local-data"});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(probe));
}

TEST_F(ProgramTest, ArgumentThatOnlyBeginsWithThePurgeOptionIsIgnored) {
  const QString probe = home.filePath("probe.txt");
  start({"--purge-local-data-now", "--startup-probe=" + probe});
  const auto content = waitForFile(probe, 30000);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(*content, "ready");
}

}  // namespace
