// The host's hardware-key channel, called through the application's client.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "domain/platform/platform_hardware_key.h"
#include "hardware_key_channel.h"
#include "hardware_key_status.h"
#include "host_test_app.h"
#include "software_hardware_key.h"

namespace voma {
namespace {

template <class T>
T run(QCoro::Task<T> task) {
  // Runs an event loop until the task is done; an error thrown in the task comes out here.
  return QCoro::waitFor(std::move(task));
}

QVariant call(const QString& method, const QVariant& arguments = {}) {
  // Bypasses the client, so that the reply is seen as the host sent it.
  return run(MethodChannel(QString::fromLatin1(kHardwareKeyChannel)).invoke(method, arguments));
}

class HardwareKeyChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureHostTestApplication(); }
  // Takes off the host's handler, so no test meets the provider of an earlier one.
  void TearDown() override { MethodChannel(QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host).setHandler({}); }

  std::string keyFile() const { return dir.filePath("key").toStdString(); }

  QTemporaryDir dir;
  PlatformHardwareKey& client = PlatformHardwareKey::instance();
};

// Key storage that cannot be used here (no Secret Service, no TPM).
class UnavailableKey : public HardwareKeyProvider {
 public:
  bool available() override { return false; }
  // Would answer "ok" if it were called, so an "unavailable" reply must come from the channel's
  // own check of available().
  HardwareKeyReply seal(const KeyBytes&) override { return {"ok", {1}}; }
  HardwareKeyReply open(const KeyBytes&) override { return {"ok", {1}}; }
  bool deleteKey() override { return true; }
};

TEST_F(HardwareKeyChannelTest, KeyStorageThatCannotBeUsedIsUnavailable) {
  installHardwareKeyChannel(std::make_shared<UnavailableKey>());
  EXPECT_FALSE(run(client.available()));
  // "AQID" is Base64 for the bytes 1, 2, 3: well formed, so the input cannot cause the refusal.
  const QVariantMap seal = call("seal", QVariantMap{{"bytes", "AQID"}}).toMap();
  EXPECT_EQ(seal, (QVariantMap{{"status", "unavailable"}, {"attempts", 0}}));
  EXPECT_FALSE(call("secure", QVariantMap{{"on", true}}).isValid()) << "not served, whatever the key storage";
  EXPECT_EQ(run(client.open("x")).status, HardwareAuth::unavailable);
  EXPECT_TRUE(run(client.destroyChecked()));
}

TEST_F(HardwareKeyChannelTest, SoftwareKeySealsOpensAndIsDestroyed) {
  installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(keyFile()));
  EXPECT_TRUE(run(client.available()));
  const Bytes secret{9, 8, 7, 6};
  const HardwareResult sealed = run(client.seal(secret));
  ASSERT_EQ(sealed.status, HardwareAuth::ok);
  ASSERT_TRUE(sealed.packed.has_value());
  EXPECT_TRUE(std::filesystem::exists(keyFile())) << "the key is made on first use";
  const QVariantMap reply = call("open", QVariantMap{{"packed", QString::fromStdString(*sealed.packed)}}).toMap();
  EXPECT_EQ(reply.value("attempts"), 0);

  const HardwareResult opened = run(client.open(*sealed.packed));
  EXPECT_EQ(opened.status, HardwareAuth::ok);
  EXPECT_EQ(opened.bytes, secret);
  // Had this made a new key, the next line's open of the first seal would fail.
  EXPECT_EQ(run(client.seal(secret)).status, HardwareAuth::ok) << "a second seal reuses the key";
  EXPECT_EQ(run(client.open(*sealed.packed)).bytes, secret);

  EXPECT_FALSE(call("secure", QVariantMap{{"on", true}}).isValid()) << "not served";
  // The first text fails in decoding; "AAAA" decodes to three zero bytes and fails in unwrapping.
  // Both must give the same answer.
  EXPECT_EQ(run(client.open("not base64!")).status, HardwareAuth::invalidated);
  EXPECT_EQ(run(client.open("AAAA")).status, HardwareAuth::invalidated) << "bytes this key did not seal";

  EXPECT_TRUE(run(client.destroyChecked()));
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
  EXPECT_EQ(run(client.open(*sealed.packed)).status, HardwareAuth::invalidated) << "a seal outlives no key";
  EXPECT_FALSE(std::filesystem::exists(keyFile())) << "an open never makes a key";
  EXPECT_TRUE(run(client.destroyChecked())) << "no key is nothing to delete";
}

TEST_F(HardwareKeyChannelTest, SoftwareKeyCanAnswerAFailureStatus) {
  // The forced word is returned before the key file is looked at, so none is made.
  installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(keyFile(), "lockout"));
  EXPECT_EQ(run(client.seal(Bytes{1})).status, HardwareAuth::lockout);
  EXPECT_EQ(run(client.open("x")).status, HardwareAuth::lockout);
}

TEST_F(HardwareKeyChannelTest, KeyThatCannotBeDeletedIsReported) {
  // A folder that holds a file takes the key's place: remove() refuses a folder that is not empty,
  // so deleteKey() returns false. destroyChecked() passes this on, destroy() keeps it to itself.
  std::filesystem::create_directories(keyFile());
  std::ofstream(keyFile() + "/inside") << "x";
  installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(keyFile()));
  EXPECT_FALSE(run(client.destroyChecked()));
  EXPECT_NO_THROW(run(client.destroy()));
}

// Counts what reaches the key storage, which seals and opens by echoing.
class CountingKey : public HardwareKeyProvider {
 public:
  // Asking for availability counts as well, so the test below must allow for one touch when the
  // channel asks before a seal or open.
  bool available() override {
    ++touched;
    return true;
  }
  // Returning the input lets the reply show which bytes the channel handed over.
  HardwareKeyReply seal(const KeyBytes& plain) override {
    ++touched;
    return {"ok", plain};
  }
  HardwareKeyReply open(const KeyBytes& packed) override {
    ++touched;
    return {"ok", packed};
  }
  bool deleteKey() override {
    ++touched;
    return true;
  }
  int touched = 0;
};

TEST_F(HardwareKeyChannelTest, CallsThatMustNotReachTheKeyStorage) {
  // The test shares ownership with the channel, so it can read the counter after the calls.
  const auto key = std::make_shared<CountingKey>();
  installHardwareKeyChannel(key);
  struct Row {
    const char* method;
    QVariant arguments;
    QVariant reply;
  };
  const QVariantMap failed{{"status", "failed"}, {"attempts", 0}};
  const QVariantMap invalidated{{"status", "invalidated"}, {"attempts", 0}};
  // An invalid reply marks a method that is not served; "Seal" is among them because names are
  // matched with their case. Malformed text differs by operation: a seal has "failed", while an
  // open is "invalidated", as a packed value that cannot be decoded can never be opened.
  const Row rows[] = {
      {"secure", QVariantMap{{"on", true}}, QVariant()},
      {"selectedBooks", QVariantList{}, QVariant()},
      {"Seal", QVariantMap{{"bytes", "AQID"}}, QVariant()},
      {"seal", QVariantMap{{"bytes", "AQ!D"}}, failed},
      {"seal", QVariantMap{{"bytes", QString::fromUtf8("AQéD")}}, failed},
      {"open", QVariantMap{{"packed", "not base64"}}, invalidated},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    key->touched = 0;
    const QVariant reply = call(row.method, row.arguments);
    EXPECT_EQ(reply.isValid(), row.reply.isValid());
    if (row.reply.isValid()) {
      EXPECT_EQ(reply.toMap(), row.reply.toMap());
    }
    // A seal or open may ask whether the storage is there, but seals and opens nothing.
    const bool asksAvailability = QLatin1String(row.method) == QLatin1String("seal") || QLatin1String(row.method) == QLatin1String("open");
    // With one touch allowed, it must have been available(): the echo would have answered "ok",
    // which no row expects.
    EXPECT_LE(key->touched, asksAvailability ? 1 : 0);
  }
  // What the key does see: well-formed bytes, and no bytes for a missing entry.
  EXPECT_EQ(call("seal", QVariantMap{{"bytes", "AQID"}}).toMap().value("packed"), "AQID");
  // A missing entry is read as empty bytes and sealed, not refused.
  EXPECT_EQ(call("seal", QVariantMap{}).toMap().value("packed"), "");
}

TEST(HardwareKeyStatusWord, ErrorCodesOfTheKeyStorage) {
  struct Row {
    std::uint32_t code;
    KeyOperation operation;
    const char* word;
  };
  // The same code can give different words: 0x80090016 and 0x80090005 are "invalidated" for an
  // open but "failed" for a seal, which has no earlier seal to lose. Code 0 is also in the table,
  // and it gives "unavailable" rather than a success.
  const Row rows[] = {
      {1223, KeyOperation::open, "cancel"},
      {0x80090036, KeyOperation::seal, "cancel"},
      {0x8009802F, KeyOperation::open, "lockout"},
      // A device that is not ready is no lockout: a lockout may wipe the books.
      {0x80090030, KeyOperation::open, "unavailable"},
      {0x80090030, KeyOperation::seal, "unavailable"},
      {0x80090010, KeyOperation::open, "failed"},
      {0x80090016, KeyOperation::seal, "failed"},
      {0x80090016, KeyOperation::open, "invalidated"},
      {0x80090005, KeyOperation::open, "invalidated"},
      {0x80090005, KeyOperation::seal, "failed"},
      {0x80090004, KeyOperation::open, "invalidated"},
      {0x80070057, KeyOperation::open, "unavailable"},
      {0, KeyOperation::open, "unavailable"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(hardwareKeyStatusWord(row.code, row.operation), row.word) << std::hex << row.code;
  }
}

}  // namespace
}  // namespace voma
