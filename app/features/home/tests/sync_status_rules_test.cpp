// How a book's sync status reads: icons and labels by activity, texts by error
// class, and which waiting items a failure notice adds.
#include <gtest/gtest.h>

#include "domain/sync/sync_status_code.h"
#include "features/home/sync_status_rules.h"

namespace voma {
namespace {

const AppLocalizations& en() { return lookupAppLocalizations("en"); }

// A word beginning with http_ counts as submit even when it contains another known word: timeout
// alone is connect, http_timeout is not. Words without a class of their own, the empty one
// included, also end as submit, while partial, exists and attachment_missing keep their names.
TEST(SyncStatusRules, ErrorWordsFoldIntoClasses) {
  const struct {
    const char* word;
    const char* klass;
  } cases[] = {
      {"tls_pin", "connect"},     {"timeout", "connect"},      {"Socket closed", "connect"},
      {"TLS handshake", "connect"}, {"unauthorized", "forbidden"}, {"removed", "missing"},
      {"decrypt", "read"},        {"http_500", "submit"},      {"http_timeout", "submit"},
      {"locked", "submit"},       {"", "submit"},              {"partial", "partial"},
      {"exists", "exists"},       {"attachment_missing", "attachment_missing"},
  };
  for (const auto& c : cases) EXPECT_EQ(syncStatusCode(c.word), c.klass) << c.word;
  EXPECT_EQ(syncStatusText(en(), std::string("tls_pin")), "Couldn't reach the cloud");
  // No error word at all reads like the submit class.
  EXPECT_EQ(syncStatusText(en(), std::nullopt), "Couldn't send to the cloud");
  EXPECT_EQ(syncStatusText(lookupAppLocalizations("zh"), std::string("forbidden")), QStringLiteral("没有权限"));
}

TEST(SyncStatusRules, ActivityIconAndLabel) {
  // The order of precedence shows in the rows. A visible run hides an old error, so tls_pin reads
  // Syncing there but offline in the next row. An error outranks pending items, and those outrank
  // having synced before. An empty error word counts as no error.
  const struct {
    SyncActivity activity;
    const char* icon;
    const char* label;
  } cases[] = {
      // visible, last error, pending, failure notice, ever synced
      {{false, std::nullopt, false, false, false}, "cloud", "Not synced yet"},
      {{false, std::nullopt, false, false, true}, "cloud_done", "Synced"},
      {{true, "tls_pin", false, false, false}, "cloud_sync", "Syncing"},
      {{false, "tls_pin", true, false, false}, "cloud_off", "Temporarily offline"},
      {{false, "forbidden", false, false, false}, "cloud_queue", "Needs attention"},
      {{false, "exists", false, false, false}, "cloud_queue", "Needs attention"},
      {{false, "http_502", false, false, false}, "cloud_queue", "Waiting to sync"},
      {{false, std::nullopt, true, false, true}, "cloud_upload", "Waiting to sync"},
      {{false, std::nullopt, false, true, false}, "cloud_upload", "Waiting to sync"},
      {{false, "", false, false, false}, "cloud", "Not synced yet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(syncActivityIcon(c.activity), c.icon) << c.label;
    EXPECT_EQ(syncActivityLabel(en(), c.activity), c.label) << c.icon;
  }
}

TEST(SyncStatusRules, FailureNoticeAddsCoverAndDocumentsAfterThePending) {
  const QStringList pending{"tx:A", "file:F"};
  const QStringList notice{"tx:A", "cover", "account:X", "doc:D", "cover"};
  // Pending items come first in their own order. From the notice, tx:A is already listed,
  // account:X is not a kind it may add, and the second cover is a repeat.
  EXPECT_EQ(mergeSyncFailKeys(pending, notice), (QStringList{"tx:A", "file:F", "cover", "doc:D"}));
  EXPECT_EQ(mergeSyncFailKeys({}, {"header", "doc:D"}), (QStringList{"doc:D"}));
  // With false as the first argument even the pending items are left out, not just those of the
  // notice.
  EXPECT_TRUE(visibleSyncFailKeys(false, pending, notice).isEmpty()) << "the notice's book is gone";
}

}  // namespace
}  // namespace voma
