// Runs the real program offscreen and checks what it tells the outside world.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Starts the built program as a child process in a temporary home and judges it from outside: by
// its probe file, its exit code, the files it leaves and its preferences. start and
// startWithKeyring both go through launch, which builds the environment and keeps the child in
// program. The probe file also serves as the sign that start-up is over, so tests wait for it
// before they kill the child or start a rival. A second process gets a copy of the first one's
// environment, because the two meet only if they share home and runtime folder.
class ProgramTest : public ::testing::Test {
 protected:
  // A program with its own empty home and temporary folder, so it never touches
  // the user's data.
  void start(const QStringList& arguments, const QProcessEnvironment& extra = {}) {
    launch(VOMA_PROGRAM, arguments, extra);
  }

  // The same inside a session bus of its own with an unlocked keyring, as on a
  // desktop: the purge needs the secure store.
  void startWithKeyring(const QStringList& arguments) {
    // The "sh" after the script fills $0, so "$@" is exactly the program and its arguments. exec
    // puts the program in the shell's place, and its exit code comes back through
    // dbus-run-session. echo -n keeps a line end out of the keyring password.
    const QString script = R"(echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@")";
    launch("dbus-run-session", QStringList{"--", "sh", "-c", script, "sh", VOMA_PROGRAM} + arguments, {});
  }

  void launch(const QString& command, const QStringList& arguments, const QProcessEnvironment& extra) {
    QDir(home.path()).mkpath("tmp");
    QDir(home.path()).mkpath("runtime");
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("TMPDIR", home.filePath("tmp"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    // An inherited value is dropped first and extra is inserted last, so this variable reaches the
    // child only when a test sets it, and a test's values win over the defaults above.
    env.remove("VOMA_TEST_HARDWARE_KEY_FILE");
    env.insert(extra);
    program.setProcessEnvironment(env);
    // The child's output goes straight to the test's own, where it helps to explain a failure.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(command, arguments);
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  // Creates the parent folders too; the content is a mere placeholder, as tests look only at
  // whether the file is still there.
  void seed(const QString& relativePath) {
    const QString path = home.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }

  bool exists(const QString& relativePath) const { return QFileInfo::exists(home.filePath(relativePath)); }

  // The file's content once it appears, or nothing within the deadline.
  static std::optional<QByteArray> waitForFile(const QString& path, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) return file.readAll();
      // The pause keeps the polling from using up a processor that the starting program needs.
      QThread::msleep(20);
    }
    return std::nullopt;
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      // Waits after the kill so that the child no longer writes into the home folder while it is
      // being removed.
      program.kill();
      program.waitForFinished(5000);
    }
  }

  // Declared before program, hence destroyed after it: the folder outlives the process object that
  // uses it.
  QTemporaryDir home;
  QProcess program;
};

TEST_F(ProgramTest, ProbeSaysReadyAfterTheFirstFrame) {
  const QString probe = home.filePath("probe.txt");
  // Both options name different files, so it shows which of them was taken.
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
  // A kill leaves no time for an orderly shutdown, so the catalog read below must already have
  // been saved while the program ran.
  program.kill();
  program.waitForFinished(5000);
  const QString preferences = home.filePath("config/Voma/Voma.conf");
  const QString catalog = QSettings(preferences, QSettings::IniFormat).value("book_catalog").toString();
  EXPECT_TRUE(catalog.contains(R"("books":[])")) << catalog.toStdString();

  // Otherwise the wait below would find the first run's probe and return before the second run is
  // up.
  QFile::remove(probe);
  start({"--startup-probe=" + probe});
  ASSERT_EQ(waitForFile(probe, 30000), QByteArray("ready"));
  // Compares the whole text: the second start must neither replace nor rewrite what the first one
  // stored.
  EXPECT_EQ(QSettings(preferences, QSettings::IniFormat).value("book_catalog").toString(), catalog);
}

TEST_F(ProgramTest, PurgeExitsWithZeroAndWritesNoProbe) {
  // The seeds come in two kinds: the program's own data, its sealed profile and its temporary PDF
  // have to go, while a stranger's note in the same Documents folder has to stay. data/VOMA and
  // data/Voma differ in case and are separate folders.
  seed("data/Voma/Voma/voma_vault.db");
  seed("Documents/voma_profile.seal");
  seed("Documents/notes.txt");
  seed("tmp/voma-1.pdf");
  seed("data/VOMA/incoming-native/1-1-a.pdf");  // dropped, not yet taken: not ours to wipe
  const QString preferences = home.filePath("config/Voma/Voma.conf");
  // The temporary QSettings writes its file when it is destroyed at the end of the statement, so
  // the child finds the value on disk.
  QSettings(preferences, QSettings::IniFormat).setValue("app_lock", R"({"on":true})");
  const QString probe = home.filePath("probe.txt");
  startWithKeyring({"--startup-probe=" + probe, "--purge-local-data"});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  // The probe was asked for as well, so its absence shows that the purge ended without reaching a
  // first frame.
  EXPECT_FALSE(QFile::exists(probe));
  EXPECT_FALSE(exists("data/Voma/Voma"));
  EXPECT_FALSE(exists("Documents/voma_profile.seal"));
  EXPECT_FALSE(exists("tmp/voma-1.pdf"));
  EXPECT_TRUE(exists("Documents/notes.txt"));
  EXPECT_TRUE(exists("data/VOMA/incoming-native/1-1-a.pdf"));
  EXPECT_FALSE(QSettings(preferences, QSettings::IniFormat).contains("app_lock"));
}

TEST_F(ProgramTest, PurgeRemovesDamagedPreferences) {
  const QString preferences = home.filePath("config/Voma/Voma.conf");
  QSettings(preferences, QSettings::IniFormat).setValue("app_lock", R"({"on":true})");
  QFile file(preferences);
  ASSERT_TRUE(file.open(QIODevice::Append));
  // A section header without its closing bracket spoils the file after a valid app_lock entry, so
  // the purge meets a file that holds data but does not parse cleanly.
  file.write("\n[General\n");
  file.close();
  startWithKeyring({"--purge-local-data"});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(QSettings(preferences, QSettings::IniFormat).contains("app_lock"));
}

TEST_F(ProgramTest, PurgeRemovesNothingWhenTheHardwareKeyStays) {
  seed("Documents/voma_profile.seal");
  // Turns "key" into a folder with something in it, which cannot be removed the way a file can.
  seed("key/inside");  // a key the provider cannot delete
  const QString preferences = home.filePath("config/Voma/Voma.conf");
  QSettings(preferences, QSettings::IniFormat).setValue("app_lock", R"({"on":true})");
  QProcessEnvironment extra;
  extra.insert("VOMA_TEST_HARDWARE_KEY_FILE", home.filePath("key"));
  start({"--purge-local-data"}, extra);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 1);
  // Seal and preferences both survive: the purge gives up on the key before it removes anything
  // else.
  EXPECT_TRUE(exists("Documents/voma_profile.seal"));
  EXPECT_TRUE(QSettings(preferences, QSettings::IniFormat).contains("app_lock"));
}

TEST_F(ProgramTest, TwoStartsAtOnceOpenOneWindowAndTheOtherEndsWithZero) {
  QProcess other;
  const QString firstProbe = home.filePath("first.txt");
  const QString otherProbe = home.filePath("other.txt");
  start({"--startup-probe=" + firstProbe});
  // The same user's environment, started before the first is anywhere near ready.
  other.setProcessEnvironment(program.processEnvironment());
  other.setProcessChannelMode(QProcess::ForwardedChannels);
  other.start(VOMA_PROGRAM, {"--startup-probe=" + otherProbe});
  ASSERT_TRUE(other.waitForStarted(10000));

  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired() && !QFile::exists(firstProbe) && !QFile::exists(otherProbe)) QThread::msleep(20);
  // Either process may win the race, so the roles are given by whose probe exists, and the checks
  // below hold for both outcomes.
  const bool firstWon = QFile::exists(firstProbe);
  QProcess& winner = firstWon ? program : other;
  QProcess& loser = firstWon ? other : program;
  // Has to come before the probe check: only once the loser has ended is it certain that it will
  // write no probe.
  ASSERT_TRUE(loser.waitForFinished(30000)) << "the second start ends";
  EXPECT_EQ(loser.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(loser.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(firstWon ? otherProbe : firstProbe)) << "exactly one window";
  EXPECT_EQ(winner.state(), QProcess::Running);
  // TearDown looks after program alone, so a winning other must be stopped here; a losing one has
  // already ended.
  if (&winner == &other) {
    other.kill();
    other.waitForFinished(5000);
  }
}

TEST_F(ProgramTest, PurgeWhileAnInstanceRunsFailsAndTouchesNothing) {
  seed("Documents/voma_profile.seal");
  const QString probe = home.filePath("probe.txt");
  start({"--startup-probe=" + probe});
  // The purge may start only when the first instance is fully up, or the two would race for the
  // lock.
  ASSERT_EQ(waitForFile(probe, 30000), QByteArray("ready"));
  QProcess purge;
  purge.setProcessEnvironment(program.processEnvironment());
  purge.setProcessChannelMode(QProcess::ForwardedChannels);
  purge.start(VOMA_PROGRAM, {"--purge-local-data"});
  ASSERT_TRUE(purge.waitForFinished(30000));
  EXPECT_EQ(purge.exitCode(), 1);
  EXPECT_TRUE(exists("Documents/voma_profile.seal"));
  EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(ProgramTest, ArgumentThatOnlyBeginsWithThePurgeOptionIsIgnored) {
  const QString probe = home.filePath("probe.txt");
  // If the option were matched by its beginning, the program would purge and exit, and no probe
  // would appear.
  start({"--purge-local-data-now", "--startup-probe=" + probe});
  const auto content = waitForFile(probe, 30000);
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(*content, "ready");
}

}  // namespace
