// The licence list: the fonts and icon sets first, each with the text of its
// licence file, then the linked libraries with their licences.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include "licence_entries.h"

namespace voma {
namespace {

TEST(LicenceEntries, ShippedFilesReadTheirLicenceTextsThenTheLibrariesFollow) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("fonts"));
  for (const auto& [name, text] : {std::pair{"NotoSansSC-OFL.txt", "sc text\nline"},
                                   std::pair{"NotoSans-OFL.txt", "sans text"}}) {
    QFile file(dir.filePath(QStringLiteral("fonts/") + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  const auto entries = licenceEntries(dir.path());
  ASSERT_GE(entries.size(), 5u);
  EXPECT_EQ(entries[0].packages, QStringList{"Noto Sans CJK SC"});
  EXPECT_EQ(entries[0].text, "sc text\nline");
  EXPECT_EQ(entries[1].packages, QStringList{"Noto Sans"});
  EXPECT_EQ(entries[1].text, "sans text");
  EXPECT_EQ(entries[2].packages, QStringList{"Tabler Icons"});
  EXPECT_EQ(entries[2].text, "") << "a missing licence file reads as no text";
  const auto qt = std::find_if(entries.begin(), entries.end(),
                               [](const LicenceEntry& entry) { return entry.packages == QStringList{"Qt 6"}; });
  ASSERT_NE(qt, entries.end());
  EXPECT_TRUE(qt->text.contains("LGPL"));
}

}  // namespace
}  // namespace voma
