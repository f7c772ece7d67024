/*
 * Checks which addresses the viewer page may open or load, using a real workspace folder on disk
 * because the policy resolves links and ".." through the file system. The first test runs one
 * table of addresses through both the navigation and the request rule. The second checks that the
 * page address survives a folder name full of characters that mean something in a URL.
 */
#include "state/viewer/viewer_url_policy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace voma {
namespace {

TEST(ViewerUrlPolicyTest, OnlyFilesOfTheWorkspaceAreReached) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  // Two levels below the base folder, so that "/../../secret.txt" after the workspace path lands
  // exactly on base/secret.txt.
  const QString workspace = base.filePath(QStringLiteral("odv/r12_docx_0123456789abcdef"));
  ASSERT_TRUE(QDir().mkpath(workspace + QStringLiteral("/engine")));
  // The page has to exist for its links to be resolved; "engine/late.js" is left out on purpose,
  // to take the path for files that do not exist.
  QFile(workspace + QStringLiteral("/viewer.html")).open(QIODevice::WriteOnly);
  QFile secret(base.filePath(QStringLiteral("secret.txt")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  // A link inside the workspace leading out of it.
  ASSERT_TRUE(QFile::link(secret.fileName(), workspace + QStringLiteral("/engine/link.js")));
  // Starts with the whole workspace path, so a prefix test without the closing slash would let it
  // in.
  const QString sibling = base.filePath(QStringLiteral("odv/r12_docx_0123456789abcdef-other/viewer.html"));

  struct Row {
    const char* name;
    QUrl url;
    // The two answers differ in the blob row alone: a blob may be loaded but not navigated to.
    bool navigate;
    bool request;
  };
  // Kept as address text so that a row can append ".." segments unresolved, leaving the policy
  // itself to resolve them.
  const QString inside = QUrl::fromLocalFile(workspace).toString();
  const Row rows[] = {
      {"web page", QUrl(QStringLiteral("http://example.com/")), false, false},
      {"secure web page", QUrl(QStringLiteral("https://example.com/x.js")), false, false},
      {"blank page", QUrl(QStringLiteral("about:blank")), false, false},
      {"data page", QUrl(QStringLiteral("data:text/html,<h1>x</h1>")), false, false},
      {"no address", QUrl(), false, false},
      {"the page", viewerPageUrl(workspace), true, true},
      {"a file not there yet", QUrl::fromLocalFile(workspace + QStringLiteral("/engine/late.js")), true, true},
      {"the workspace folder itself", QUrl::fromLocalFile(workspace), false, false},
      {"a file outside", QUrl::fromLocalFile(secret.fileName()), false, false},
      {"climbing out", QUrl(inside + QStringLiteral("/../../secret.txt")), false, false},
      {"a folder with a longer name", QUrl::fromLocalFile(sibling), false, false},
      {"a link leading out", QUrl::fromLocalFile(workspace + QStringLiteral("/engine/link.js")), false, false},
      {"a file on another host", QUrl(QStringLiteral("file://server") + workspace + QStringLiteral("/viewer.html")), false, false},
      {"a blob the page made", QUrl(QStringLiteral("blob:file:///5c0b6e0e-2f3a-4c1e-9a55-1b2f0f7e9d11")), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(viewerMayNavigate(row.url, workspace), row.navigate);
    EXPECT_EQ(viewerMayRequest(row.url, workspace), row.request);
  }
}

TEST(ViewerUrlPolicyTest, PageAddressKeepsUnusualFolderNames) {
  QTemporaryDir base;
  // Pasted into an address as it stands, "#" would begin a fragment and "%20" would turn into a
  // space; both must stay part of the folder name.
  const QString workspace = base.filePath(QStringLiteral("a b#c%20d \u4e2d\u6587"));
  ASSERT_TRUE(QDir().mkpath(workspace));
  const QUrl url = viewerPageUrl(workspace);
  EXPECT_EQ(url.toLocalFile(), workspace + QStringLiteral("/viewer.html"));
  // The encoded text is parsed again, as happens when an address travels as a string: the literal
  // "%" has to come back as itself, not as the start of an escape.
  EXPECT_EQ(QUrl(url.toString(QUrl::FullyEncoded)).toLocalFile(), workspace + QStringLiteral("/viewer.html"));
  EXPECT_TRUE(viewerMayNavigate(url, workspace));
}

}  // namespace
}  // namespace voma
