// The application's end of "voma/share" against a host of the test's making:
// what reaches the shell from the host's calls, and how unserved and failing
// replies are taken.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "domain/platform/method_channel.h"
#include "state/incoming/share_inbox.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_test_app.h"

namespace voma {
namespace {

using tests::resultOf;
using tests::runToEnd;

// Plays the host at the other end of the channel: its handler logs each method and answers from
// replies, or fails on demand, while the shell's two callbacks note what arrives. The tests share
// one inbox, so each starts it listening anew and stops it at the end.
class ShareInboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tests::ensureStateTestApp();
  }
  void SetUp() override {
    host.setHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
      calls.push_back(method);
      // The host reads a list of texts and nothing else.
      if (method == QLatin1String("acknowledge") && arguments.typeId() == QMetaType::QVariantList) {
        acknowledged = arguments.toStringList();
      }
      // The call is logged before the failure, so a test can still see what was asked.
      if (fails) throw ChannelError(QStringLiteral("receipt"));
      // A method without an entry gives an invalid value, which stands for a host that does not
      // serve it.
      co_return replies.value(method);
    });
    inbox().listen([this](QStringList paths) { delivered.push_back(paths); }, [this] { ++errors; });
    // Forgets whatever starting to listen already asked or delivered, so a test counts only its
    // own calls.
    calls.clear();
    delivered.clear();
  }
  void TearDown() override {
    // The callbacks and the handler both capture this fixture, so they are detached before it is
    // destroyed.
    inbox().stop();
    host.setHandler(nullptr);
  }
  static ShareInbox& inbox() { return ShareInbox::instance(); }
  QVariant callApp(const QString& method, const QVariant& argument) {
    return resultOf(host.invoke(method, argument));
  }

  MethodChannel host{QStringLiteral("voma/share"), ChannelSide::host};
  QVariantMap replies;
  bool fails = false;
  QStringList calls;
  QStringList acknowledged;
  std::vector<QStringList> delivered;
  int errors = 0;
};

// Each row goes in as a "paths" call. A mixed list keeps its non-empty texts in their order; when
// none is left, the shell is not called at all, rather than called with an empty list.
TEST_F(ShareInboxTest, OnlyListsOfNonEmptyTextsReachTheShell) {
  const struct {
    const char* what;
    QVariant argument;
    QStringList expected;
  } rows[] = {
      {"a list", QVariantList{"/in/a.pdf", "", 3, "/in/b.jpg"}, {"/in/a.pdf", "/in/b.jpg"}},
      {"an empty list", QVariantList{}, {}},
      {"only empty texts and numbers", QVariantList{"", 1}, {}},
      {"not a list", QVariant(QStringLiteral("/in/a.pdf")), {}},
      {"nothing", QVariant(), {}},
  };
  for (const auto& row : rows) {
    delivered.clear();
    EXPECT_FALSE(callApp(QStringLiteral("paths"), row.argument).isValid()) << row.what << ": empty success";
    if (row.expected.isEmpty()) {
      EXPECT_TRUE(delivered.empty()) << row.what;
    } else {
      ASSERT_EQ(delivered.size(), 1u) << row.what;
      EXPECT_EQ(delivered[0], row.expected) << row.what;
    }
  }
}

TEST_F(ShareInboxTest, ReceivingAndErrorsFromTheHost) {
  int changed = 0;
  // Two changes are expected: true turns receiving on, then the text "yes" turns it off again.
  const auto counting = QObject::connect(&inbox(), &ShareInbox::receivingChanged, [&] { ++changed; });
  callApp(QStringLiteral("receiving"), true);
  EXPECT_TRUE(inbox().receiving());
  callApp(QStringLiteral("receiving"), QStringLiteral("yes"));
  EXPECT_FALSE(inbox().receiving()) << "only a true boolean turns it on";
  EXPECT_EQ(changed, 2);
  // The lambda refers to a local counter and the inbox outlives this test, so the connection must
  // end here.
  QObject::disconnect(counting);
  callApp(QStringLiteral("error"), QStringLiteral("read"));
  EXPECT_EQ(errors, 1);
  // A method the inbox does not know is no error: the count stays at 1.
  callApp(QStringLiteral("other"), {});
  EXPECT_EQ(errors, 1);
}

TEST_F(ShareInboxTest, PollingTakesTheHostsListingAndStaysSilentWhenUnserved) {
  runToEnd(inbox().poll());
  EXPECT_EQ(calls, QStringList{"pending"});
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(errors, 0) << "a host that does not serve it is silent";

  replies["pending"] = QVariantList{"/in/a.pdf"};
  runToEnd(inbox().poll());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], QStringList{"/in/a.pdf"});

  replies["pending"] = QStringLiteral("/in/a.pdf");
  runToEnd(inbox().poll());
  EXPECT_EQ(errors, 1) << "a reply of another kind is a failure";
  fails = true;
  // A failing host reaches the error callback and is not thrown to the caller of poll, unlike with
  // acknowledge below.
  runToEnd(inbox().poll());
  EXPECT_EQ(errors, 2);
}

TEST_F(ShareInboxTest, AcknowledgingAndAskingForBooks) {
  runToEnd(inbox().acknowledge({}));
  EXPECT_TRUE(calls.isEmpty()) << "nothing to acknowledge: no call";
  runToEnd(inbox().acknowledge({"/in/a.pdf"}));
  // The handler fills this only from a QVariantList, so the check also covers the form in which
  // the paths are sent.
  EXPECT_EQ(acknowledged, QStringList{"/in/a.pdf"});
  EXPECT_TRUE(resultOf(inbox().selectedBooks({"/in/a.pdf"})).empty()) << "unserved: no aims";
  // The aim of b.pdf is a number and nobody asked for that file; only the entry of a.pdf may come
  // back.
  replies["selectedBooks"] = QVariantMap{{"/in/a.pdf", "b2"}, {"/in/b.pdf", 7}};
  EXPECT_EQ(resultOf(inbox().selectedBooks({"/in/a.pdf"})), (std::map<QString, QString>{{"/in/a.pdf", "b2"}}));
  fails = true;
  EXPECT_THROW(runToEnd(inbox().acknowledge({"/in/a.pdf"})), ChannelError) << "the caller learns it";
}

}  // namespace
}  // namespace voma
