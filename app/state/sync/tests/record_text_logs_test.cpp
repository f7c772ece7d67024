// Book names are the user's record text: a rename that travels between two devices
// leaves no trace of either name in what the program logs.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "state/catalog/book_catalog.h"
#include "state/sync/tests/account_key_protocols.h"
#include "state/sync/tests/two_devices.h"

namespace voma::tests {
namespace {

// Qt's message handler is a plain function pointer, so the lambda installed below can capture
// nothing and has to reach its list through static storage. The list outlives a test, and the
// suite runs once per account key protocol, which is why each run clears it first.
std::vector<std::string>& loggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

class RecordTextLogsTest : public ::testing::TestWithParam<int> {
 protected:
  RecordTextLogsTest() : two(GetParam()) {}
  TwoDevices two;
};

TEST_P(RecordTextLogsTest, ARenamedSharedBookIsNeverNamedInTheLog) {
  const std::string bookId = two.sharedBook();
  loggedLines().clear();
  // The capture covers just the rename and the two rounds. The former handler goes back before the
  // first ASSERT, because a failed ASSERT leaves the test at once and would keep this one
  // installed for later tests.
  const QtMessageHandler before = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { loggedLines().push_back(text.toStdString()); });
  two.a.state().catalog().updateBook(bookId, {.name = "Secret Trip Fund"});
  two.a.flush();
  const auto pushed = two.a.round(bookId);
  const auto pulled = two.b.round(bookId);
  qInstallMessageHandler(before);
  ASSERT_EQ(pushed.status, std::nullopt);
  ASSERT_EQ(pulled.status, std::nullopt);
  ASSERT_EQ(two.b.state().bookById(bookId)->name, "Secret Trip Fund") << "the rename travelled";
  // With an empty list the loop below would pass without checking a single line.
  ASSERT_FALSE(loggedLines().empty()) << "the rounds log their steps";
  for (const std::string& line : loggedLines()) {
    EXPECT_EQ(line.find("Secret Trip Fund"), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(AccountKeys, RecordTextLogsTest, bothAccountKeyProtocols(), accountKeyProtocolName);

}  // namespace
}  // namespace voma::tests
