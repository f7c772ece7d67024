// The host's hardware-key channel, called through the application's client.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fstream>

#include "domain/platform/platform_hardware_key.h"
#include "hardware_key_channel.h"
#include "software_hardware_key.h"

namespace voma {
namespace {

template <class T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

QVariant call(const QString& method, const QVariant& arguments = {}) {
  return run(MethodChannel(QString::fromLatin1(kHardwareKeyChannel)).invoke(method, arguments));
}

class HardwareKeyChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "voma_host_channel_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void TearDown() override { MethodChannel(QString::fromLatin1(kHardwareKeyChannel), ChannelSide::host).setHandler({}); }

  std::string keyFile() const { return dir.filePath("key").toStdString(); }

  QTemporaryDir dir;
  PlatformHardwareKey& client = PlatformHardwareKey::instance();
};

TEST_F(HardwareKeyChannelTest, ThisPlatformHasNoHardwareKey) {
  installHardwareKeyChannel(platformHardwareKeyProvider());
  EXPECT_FALSE(run(client.available()));
  const QVariantMap seal = call("seal", QVariantMap{{"bytes", "AQID"}}).toMap();
  EXPECT_EQ(seal, (QVariantMap{{"status", "unavailable"}, {"attempts", 0}}));
  EXPECT_EQ(call("secure", QVariantMap{{"on", true}}).toMap().value("status"), "unavailable");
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
  EXPECT_EQ(run(client.seal(secret)).status, HardwareAuth::ok) << "a second seal reuses the key";
  EXPECT_EQ(run(client.open(*sealed.packed)).bytes, secret);

  EXPECT_FALSE(call("secure", QVariantMap{{"on", true}}).isValid()) << "not served";
  EXPECT_EQ(run(client.open("not base64!")).status, HardwareAuth::failed);

  EXPECT_TRUE(run(client.destroyChecked()));
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
  EXPECT_EQ(run(client.open(*sealed.packed)).status, HardwareAuth::failed) << "a seal outlives no key";
  EXPECT_TRUE(run(client.destroyChecked())) << "no key is nothing to delete";
}

TEST_F(HardwareKeyChannelTest, SoftwareKeyCanAnswerAFailureStatus) {
  installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(keyFile(), "lockout"));
  EXPECT_EQ(run(client.seal(Bytes{1})).status, HardwareAuth::lockout);
  EXPECT_EQ(run(client.open("x")).status, HardwareAuth::lockout);
}

TEST_F(HardwareKeyChannelTest, KeyThatCannotBeDeletedIsReported) {
  std::filesystem::create_directories(keyFile());
  std::ofstream(keyFile() + "/inside") << "x";
  installHardwareKeyChannel(std::make_shared<SoftwareHardwareKey>(keyFile()));
  EXPECT_FALSE(run(client.destroyChecked()));
  EXPECT_NO_THROW(run(client.destroy()));
}

}  // namespace
}  // namespace voma
