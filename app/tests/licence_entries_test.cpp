// The licence list: font texts in order, then the viewer note.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include "licence_entries.h"

namespace voma {
namespace {

TEST(LicenceEntries, FontTextsInOrderThenTheViewerNote) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("fonts"));
  for (const auto& [name, text] : {std::pair{"NotoSansSC-OFL.txt", "sc text\nline"},
                                   std::pair{"NotoSans-OFL.txt", "sans text"}}) {
    QFile file(dir.filePath(QStringLiteral("fonts/") + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  const auto entries = licenceEntries(dir.path());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].packages, QStringList{"Noto Sans SC"});
  EXPECT_EQ(entries[0].text, "sc text\nline");
  EXPECT_EQ(entries[1].packages, QStringList{"Noto Sans"});
  EXPECT_EQ(entries[1].text, "sans text");
  EXPECT_EQ(entries[2].packages, QStringList{"offline_document_viewer rendering engines"});
  EXPECT_TRUE(entries[2].text.contains("PDFium"));
}

}  // namespace
}  // namespace voma
