// The application's side of the hardware-key channel against a scripted host.
#include <gtest/gtest.h>

#include <functional>

#include "domain/platform/platform_hardware_key.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

using test::runTask;

// Scripts the host's end of the channel and calls the application's end through key. That is one
// instance shared by all tests, so whatever a test sets on it has to be taken back in TearDown.
class PlatformHardwareKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureQtApp(); }
  void TearDown() override {
    // Handlers and listeners in these tests capture local variables by reference, so none may stay
    // set once the test has ended.
    host.setHandler({});
    PlatformHardwareKey::setScreenshotListener({});
  }

  // The host answers every call with what answer gives; it may throw ChannelError.
  void hostAnswers(std::function<QVariant(const QString&, const QVariant&)> answer) {
    // The answer runs inside the coroutine, so a ChannelError it throws travels through the task
    // to the caller, as a failing host's would.
    host.setHandler([answer = std::move(answer)](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
      co_return answer(method, arguments);
    });
  }

  MethodChannel host{QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host};
  PlatformHardwareKey& key = PlatformHardwareKey::instance();
};

// Builds a reply or argument map; a name given twice keeps its last value.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries) {
  QVariantMap out;
  for (const auto& [name, value] : entries) out.insert(name, value);
  return out;
}

// One host reply and the result seal() must make of it. The reply is a function and not a value so
// that a case can also throw.
struct ReplyCase {
  const char* name;
  std::function<QVariant()> reply;  // may throw ChannelError
  HardwareAuth status;
  std::optional<std::string> packed;
};

// A known status word gives its status. A wrongly typed field makes the whole reply unavailable
// even when the status says "ok", as with packed 5 or attempts "3". An error's code is read like a
// status word: "lockout" gives lockout, "boom" gives unavailable.
TEST_F(PlatformHardwareKeyTest, SealRepliesMapToResults) {
  const std::vector<ReplyCase> cases{
      {"ok with packed", [] { return QVariant(map({{"status", "ok"}, {"attempts", 0}, {"packed", "cGs="}})); },
       HardwareAuth::ok, "cGs="},
      {"ok without packed", [] { return QVariant(map({{"status", "ok"}})); }, HardwareAuth::ok, std::nullopt},
      {"cancel word", [] { return QVariant(map({{"status", "cancel"}, {"attempts", 0}})); }, HardwareAuth::cancel,
       std::nullopt},
      {"unknown word", [] { return QVariant(map({{"status", "maybe"}})); }, HardwareAuth::unavailable, std::nullopt},
      {"no status", [] { return QVariant(map({{"attempts", 0}})); }, HardwareAuth::unavailable, std::nullopt},
      {"status not text", [] { return QVariant(map({{"status", 1}})); }, HardwareAuth::unavailable, std::nullopt},
      {"packed not text", [] { return QVariant(map({{"status", "ok"}, {"packed", 5}})); }, HardwareAuth::unavailable,
       std::nullopt},
      {"attempts not integer", [] { return QVariant(map({{"status", "ok"}, {"attempts", "3"}})); },
       HardwareAuth::unavailable, std::nullopt},
      {"reply not a map", [] { return QVariant(QStringLiteral("ok")); }, HardwareAuth::unavailable, std::nullopt},
      {"null reply", [] { return QVariant(); }, HardwareAuth::unavailable, std::nullopt},
      {"error lockout with attempts 3", []() -> QVariant { throw ChannelError("lockout", 3); },
       HardwareAuth::lockout, std::nullopt},
      {"error cancel with text details", []() -> QVariant { throw ChannelError("cancel", "later"); },
       HardwareAuth::cancel, std::nullopt},
      {"error with unknown code", []() -> QVariant { throw ChannelError("boom"); }, HardwareAuth::unavailable,
       std::nullopt},
  };
  for (const ReplyCase& c : cases) {
    hostAnswers([&](const QString&, const QVariant&) { return c.reply(); });
    const HardwareResult result = runTask(key.seal(Bytes{1, 2, 3}));
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.packed, c.packed) << c.name;
    // Sealing yields packed text only; bytes are filled by open().
    EXPECT_FALSE(result.bytes.has_value()) << c.name;
  }
}

TEST_F(PlatformHardwareKeyTest, SealSendsBase64AndOpenDecodesTheBytes) {
  QString sealMethod;
  QVariant sealArguments;
  // One handler serves both directions: "seal" is recorded and answered with packed text, and any
  // other method gets the reply meant for open().
  hostAnswers([&](const QString& method, const QVariant& arguments) -> QVariant {
    if (method == "seal") {
      sealMethod = method;
      sealArguments = arguments;
      return map({{"status", "ok"}, {"attempts", 0}, {"packed", "P"}});
    }
    // The packed text must come back to the host exactly as the host gave it.
    EXPECT_EQ(arguments.toMap().value("packed").toString(), "P");
    return map({{"status", "ok"}, {"attempts", 0}, {"bytes", "AQID"}});
  });
  EXPECT_EQ(runTask(key.seal(Bytes{1, 2, 3})).packed, "P");
  EXPECT_EQ(sealArguments.toMap().value("bytes").toString(), "AQID");
  const HardwareResult opened = runTask(key.open("P"));
  EXPECT_EQ(opened.status, HardwareAuth::ok);
  EXPECT_EQ(opened.bytes, (Bytes{1, 2, 3}));
}

TEST_F(PlatformHardwareKeyTest, OpenReadsBytesOnlyFromNonEmptyBase64Text) {
  // Empty text and a number both keep the status ok and merely leave bytes unset, unlike a wrongly
  // typed "packed" in a seal reply. A caller of open() therefore has to check bytes as well as the
  // status.
  const std::vector<std::pair<QVariant, std::optional<Bytes>>> cases{
      {QStringLiteral(""), std::nullopt},
      {42, std::nullopt},
  };
  for (const auto& [bytes, expected] : cases) {
    hostAnswers([&](const QString&, const QVariant&) { return QVariant(map({{"status", "ok"}, {"bytes", bytes}})); });
    const HardwareResult result = runTask(key.open("P"));
    EXPECT_EQ(result.status, HardwareAuth::ok);
    EXPECT_EQ(result.bytes, expected);
  }
  // "%" is not in the base64 alphabet, so the decoding fails and turns the host's "ok" into
  // unavailable.
  hostAnswers([](const QString&, const QVariant&) { return QVariant(map({{"status", "ok"}, {"bytes", "%%"}})); });
  EXPECT_EQ(runTask(key.open("P")).status, HardwareAuth::unavailable) << "bytes that are not base64";
}

// The text "true" and the number 1 do not count as yes, and a host error becomes false instead of
// reaching the caller.
TEST_F(PlatformHardwareKeyTest, AvailableOnlyForBooleanTrue) {
  const std::vector<std::pair<std::function<QVariant()>, bool>> cases{
      {[] { return QVariant(true); }, true},
      {[] { return QVariant(false); }, false},
      {[] { return QVariant(QStringLiteral("true")); }, false},
      {[] { return QVariant(1); }, false},
      {[]() -> QVariant { throw ChannelError("unavailable"); }, false},
  };
  for (const auto& [reply, expected] : cases) {
    hostAnswers([&](const QString& method, const QVariant&) {
      // Runs inside the handler, so it checks the method name of each call that arrives.
      EXPECT_EQ(method, "available");
      return reply();
    });
    EXPECT_EQ(runTask(key.available()), expected);
  }
}

// No handler is set here, as on a platform without a host side. Even destroyChecked() returns
// false instead of throwing, so false means "not confirmed" and an exception means the host
// reported a failure.
TEST_F(PlatformHardwareKeyTest, HostWithoutHandlerIsUnavailableAndQuiet) {
  EXPECT_FALSE(runTask(key.available()));
  EXPECT_EQ(runTask(key.seal(Bytes{1})).status, HardwareAuth::unavailable);
  EXPECT_EQ(runTask(key.open("P")).status, HardwareAuth::unavailable);
  EXPECT_NO_THROW(runTask(key.destroy()));
  EXPECT_NO_THROW(runTask(PlatformHardwareKey::secureScreen(true)));
  EXPECT_FALSE(runTask(key.destroyChecked()));
}

// destroy() and secureScreen() drop a host error, so their callers learn nothing of it; whoever
// must know that the key is gone has to use destroyChecked().
TEST_F(PlatformHardwareKeyTest, DestroyIgnoresErrorsButDestroyCheckedPassesThemOn) {
  hostAnswers([](const QString&, const QVariant&) -> QVariant { throw ChannelError("failed"); });
  EXPECT_NO_THROW(runTask(key.destroy()));
  EXPECT_NO_THROW(runTask(PlatformHardwareKey::secureScreen(false)));
  EXPECT_THROW(runTask(key.destroyChecked()), ChannelError);

  hostAnswers([](const QString&, const QVariant&) { return QVariant(true); });
  EXPECT_TRUE(runTask(key.destroyChecked()));
  // A reply other than a boolean is no confirmation, though it raises no error either.
  hostAnswers([](const QString&, const QVariant&) { return QVariant(QStringLiteral("yes")); });
  EXPECT_FALSE(runTask(key.destroyChecked()));
}

// Here the direction is reversed: the host calls and the application answers.
TEST_F(PlatformHardwareKeyTest, ScreenshotListenerAnswersHostCallsWhileSet) {
  const QString screenshot = QStringLiteral("screenshot");
  EXPECT_FALSE(runTask(host.invoke(screenshot)).isValid()) << "nobody answers without a listener";

  int first = 0;
  int second = 0;
  PlatformHardwareKey::setScreenshotListener([&] { ++first; });
  // The reply stays invalid with a listener too; only the counter shows that the call arrived.
  EXPECT_FALSE(runTask(host.invoke(screenshot)).isValid());
  // Another method name must not reach the listener, so first stays at 1.
  EXPECT_FALSE(runTask(host.invoke(QStringLiteral("other"))).isValid());
  EXPECT_EQ(first, 1);

  // A new listener replaces the earlier one: the next call raises second to 1 and leaves first at
  // 1.
  PlatformHardwareKey::setScreenshotListener([&] { ++second; });
  runTask(host.invoke(screenshot));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  // An empty function removes the listener, so the call after it changes no counter.
  PlatformHardwareKey::setScreenshotListener({});
  runTask(host.invoke(screenshot));
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace voma
