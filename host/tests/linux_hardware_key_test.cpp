// The Linux key storage under pam_wrapper: PAM checks passwords against a file of
// the test's own (pam_matrix), so no real password is ever involved, and the key
// item lives in the private keyring of the test's session.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "domain/platform/platform_hardware_key.h"
#include "hardware_key_channel.h"
#include "host_test_app.h"
#include "linux/linux_hardware_key.h"

namespace voma {
namespace {

// Drives LinuxHardwareKey through seal, open and deleteKey with a scripted prompt in the user's
// place, and compares status strings, bytes and recorded asks. keyWith builds a key and leaves its
// prompt in the fixture, so a test can read afterwards how often and in what way a password was
// asked for. The suite set-up writes the PAM service file once; SetUp rewrites the password file
// and deletes the key item, so tests do not depend on their order. The channel test goes through
// the client instead, to see which thread does the asking.
constexpr const char* kUser = "alice";
constexpr const char* kRight = "right horse battery";

// Answers the prompt from a script: a text is typed and verified, nothing is a cancel.
class ScriptedPrompt : public PasswordPrompt {
 public:
  explicit ScriptedPrompt(std::deque<std::optional<std::string>> answers) : answers_(std::move(answers)) {}

  // Takes one answer from the front for each call. An empty optional in the script and a script
  // that has run out both come back as a cancel, so a test that gives too few answers sees
  // "cancel", not a hang.
  std::optional<TypedPassword> ask(const std::string& userName, bool afterWrongPassword) override {
    const std::lock_guard lock(mutex_);
    // Recorded before the answer is looked at, so a cancelled ask counts too. The thread is
    // compared here because only the call itself knows which thread it runs on.
    asks.push_back({userName, afterWrongPassword, QThread::currentThread() != qApp->thread()});
    if (answers_.empty()) return std::nullopt;
    const std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    if (!answer) return std::nullopt;
    return TypedPassword(answer->data(), answer->size());
  }

  struct Ask {
    std::string user;
    bool afterWrongPassword;
    bool offUiThread;
  };
  std::vector<Ask> asks;

 private:
  // Held during ask alone; tests read asks without it, once the operation that asked has returned.
  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
};

class LinuxHardwareKeyTest : public ::testing::Test {
 protected:
  // pam_wrapper reads its service folder once, at the process's first pam_start:
  // one folder serves every test of the process, and each test writes the
  // password file afresh.
  static void SetUpTestSuite() {
    ensureHostTestApplication();
    // Static, because the exported service folder has to exist as long as the process may call
    // PAM. The fixture's dir only points at it.
    static QTemporaryDir folder;
    dir = &folder;
    std::ofstream service(dir->filePath("voma").toStdString());
    // Gives one line per type, such as "auth required <module> passdb=<folder>/passdb", so the
    // password check and the account check consult the same file. The file name "voma" is the
    // service name that the key settings carry.
    for (const char* type : {"auth", "account"}) {
      service << type << " required " << VOMA_PAM_MATRIX << " passdb=" << passdbPath() << "\n";
    }
    setenv("PAM_WRAPPER_SERVICE_DIR", dir->path().toLocal8Bit().constData(), 1);
  }
  static std::string passdbPath() { return dir->filePath("passdb").toStdString(); }

  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so nothing is sealed or
    // opened outside the wrapper.
    ASSERT_STREQ(std::getenv("PAM_WRAPPER"), "1") << "only under pam_wrapper: PAM must not see real passwords";
    // Writes "alice:right horse battery:voma", that is user, password and service. The temporary
    // stream closes at the end of the statement, so the file is complete before a check reads it.
    std::ofstream(passdbPath()) << kUser << ':' << kRight << ":voma\n";
    // Each test starts without the key item, whatever ran before it.
    if (!qEnvironmentVariableIsSet("VOMA_TEST_NO_SECRET_SERVICE")) ASSERT_TRUE(keyWith({}).deleteKey());
  }

  // Replaces the fixture's prompt on each call: prompt->asks speaks of the latest key only, so
  // read it before calling this again.
  LinuxHardwareKey keyWith(std::deque<std::optional<std::string>> answers) {
    prompt = std::make_shared<ScriptedPrompt>(std::move(answers));
    return LinuxHardwareKey(LinuxKeySettings{"voma", kUser}, prompt);
  }

  static inline QTemporaryDir* dir = nullptr;
  std::shared_ptr<ScriptedPrompt> prompt;
  const KeyBytes secret{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

TEST_F(LinuxHardwareKeyTest, TheRightPasswordOpensWhatWasSealed) {
  // One answer for the seal and one for the open; a verification carried over from the first to
  // the second would leave an answer unused and the ask count at 1.
  LinuxHardwareKey key = keyWith({kRight, kRight});
  EXPECT_TRUE(key.available());
  const HardwareKeyReply sealed = key.seal(secret);
  ASSERT_EQ(sealed.status, "ok");
  EXPECT_NE(sealed.bytes, secret);
  const HardwareKeyReply opened = key.open(sealed.bytes);
  EXPECT_EQ(opened.status, "ok");
  EXPECT_EQ(opened.bytes, secret);
  ASSERT_EQ(prompt->asks.size(), 2u) << "each operation verifies for itself";
  EXPECT_EQ(prompt->asks[0].user, kUser);
  EXPECT_FALSE(prompt->asks[1].afterWrongPassword);
}

TEST_F(LinuxHardwareKeyTest, VerificationDecidesTheAnswer) {
  const std::optional<std::string> cancel;
  struct Case {
    const char* name;
    std::deque<std::optional<std::string>> answers;
    const char* status;
    std::vector<bool> afterWrong;  // per ask
  };
  // In the row of three wrong answers the right one stands fourth and is never reached: three asks
  // are the limit. The first ask of an operation is never marked as following a wrong password.
  const std::vector<Case> cases = {
      {"right at once", {kRight}, "ok", {false}},
      {"right at the third try", {"x", "y", kRight}, "ok", {false, true, true}},
      {"three wrong in a row", {"x", "y", "z", kRight}, "failed", {false, true, true}},
      {"a password that only starts right", {std::string(kRight) + "!", "", "RIGHT HORSE BATTERY"}, "failed",
       {false, true, true}},
      {"cancel", {cancel}, "cancel", {false}},
      {"cancel after a wrong one", {"x", cancel}, "cancel", {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(keyWith({}).deleteKey());
    LinuxHardwareKey key = keyWith(c.answers);
    EXPECT_EQ(key.seal(secret).status, c.status);
    std::vector<bool> afterWrong;
    // Collected before the check below calls keyWith, which would swap in a prompt without asks.
    for (const auto& ask : prompt->asks) afterWrong.push_back(ask.afterWrongPassword);
    EXPECT_EQ(afterWrong, c.afterWrong);
    if (std::string(c.status) != "ok") {
      // A seal that was not verified made no key: nothing can open with it.
      LinuxHardwareKey check = keyWith({kRight});
      EXPECT_EQ(check.open(KeyBytes(64, 0)).status, "invalidated");
    }
  }
}

TEST_F(LinuxHardwareKeyTest, AGoneOrForeignKeyIsInvalidated) {
  // One right answer for each of the eight seals and opens below, so the script cannot run dry and
  // turn an expected "invalidated" into "cancel".
  LinuxHardwareKey key = keyWith(std::deque<std::optional<std::string>>(8, kRight));
  const HardwareKeyReply sealed = key.seal(secret);
  ASSERT_EQ(sealed.status, "ok");

  KeyBytes tampered = sealed.bytes;
  // Flips a single bit of the last byte. The key and the password are still right, so the changed
  // seal alone must cause the refusal.
  tampered.back() ^= 1;
  EXPECT_EQ(key.open(tampered).status, "invalidated");
  EXPECT_EQ(key.open(KeyBytes(3, 7)).status, "invalidated") << "shorter than any seal";

  EXPECT_TRUE(key.deleteKey());
  EXPECT_EQ(key.open(sealed.bytes).status, "invalidated");
  EXPECT_EQ(key.open(sealed.bytes).status, "invalidated") << "an open never makes a key";
  EXPECT_TRUE(key.deleteKey()) << "no key is nothing to delete";

  const HardwareKeyReply resealed = key.seal(secret);
  ASSERT_EQ(resealed.status, "ok") << "the next seal makes a new key";
  EXPECT_EQ(key.open(sealed.bytes).status, "invalidated") << "the old seal belongs to the old key";
  EXPECT_EQ(key.open(resealed.bytes).bytes, secret);
}

// Run by a test of its own whose session bus cannot be reached (see the CMake
// file): GLib keeps its first bus for the life of the process.
TEST_F(LinuxHardwareKeyTest, NoSecretServiceIsUnavailableWithoutAsking) {
  if (!qEnvironmentVariableIsSet("VOMA_TEST_NO_SECRET_SERVICE")) GTEST_SKIP() << "needs a session without a bus";
  // Right answers are on offer although none should be taken, so an empty asks list shows that
  // nobody asked.
  LinuxHardwareKey key = keyWith({kRight, kRight});
  EXPECT_FALSE(key.available());
  EXPECT_EQ(key.seal(secret).status, "unavailable");
  EXPECT_EQ(key.open(KeyBytes(64, 0)).status, "unavailable");
  EXPECT_FALSE(key.deleteKey()) << "a key that cannot be reached is not known to be gone";
  EXPECT_TRUE(prompt->asks.empty()) << "no password is asked for a key that cannot be kept";
}

TEST_F(LinuxHardwareKeyTest, APamThatCannotCheckIsUnavailableNotAFailure) {
  // Without its password file the PAM module cannot judge any password. The next SetUp writes the
  // file again.
  std::filesystem::remove(passdbPath());
  LinuxHardwareKey key = keyWith({kRight, kRight, kRight});
  EXPECT_EQ(key.seal(secret).status, "unavailable");
  // Allows no ask or one, since the fault may show before or after the prompt; three answers are
  // ready, so a repeated try would be counted.
  EXPECT_LE(prompt->asks.size(), 1u) << "a check that cannot be made is not tried again";
}

TEST_F(LinuxHardwareKeyTest, TheChannelRunsVerificationOffTheUiThread) {
  auto scripted = std::make_shared<ScriptedPrompt>(std::deque<std::optional<std::string>>{kRight, kRight, kRight});
  installHardwareKeyChannel(std::make_shared<LinuxHardwareKey>(LinuxKeySettings{"voma", kUser}, scripted));
  PlatformHardwareKey& client = PlatformHardwareKey::instance();
  // waitFor runs an event loop until the task ends, so the UI thread can still deliver the
  // channel's replies.
  EXPECT_TRUE(QCoro::waitFor(client.available()));
  const HardwareResult sealed = QCoro::waitFor(client.seal(secret));
  ASSERT_EQ(sealed.status, HardwareAuth::ok);
  ASSERT_TRUE(sealed.packed.has_value());
  const HardwareResult opened = QCoro::waitFor(client.open(*sealed.packed));
  EXPECT_EQ(opened.status, HardwareAuth::ok);
  EXPECT_EQ(opened.bytes, secret);
  EXPECT_TRUE(QCoro::waitFor(client.destroyChecked()));
  EXPECT_EQ(QCoro::waitFor(client.open(*sealed.packed)).status, HardwareAuth::invalidated);
  removeHardwareKeyChannel();
  // The seal and both opens ask, the last one even though the key is gone by then; available and
  // destroyChecked ask nothing.
  ASSERT_EQ(scripted->asks.size(), 3u);
  for (const auto& ask : scripted->asks) EXPECT_TRUE(ask.offUiThread);
}

}  // namespace
}  // namespace voma
