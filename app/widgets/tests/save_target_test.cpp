// Where a save dialog's answer may be written: a file URL or the bare path Qt's
// drawn dialog gives for a typed name, inside the folder it showed, never a link
// or a special file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "widgets/save_target.h"

namespace voma {
namespace {

TEST(SaveTarget, ATypedNameInTheShownFolderIsWrittenThereWhateverItsForm) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The temporary folder may itself lie behind a link, so the expected path is built from the
  // resolved one.
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  const QUrl shown = QUrl::fromLocalFile(folder);
  const QString typed = folder + "/my copy.pdf";
  struct Case {
    const char* what;
    QUrl chosen;
  };
  // A bare path parses as a URL without a scheme. In the last form "./x/.." cancels out although
  // no folder x exists, and the space in the name must survive in each form.
  const Case cases[] = {
      {"a file URL", QUrl::fromLocalFile(typed)},
      {"the drawn dialog's bare path", QUrl(typed)},
      {"a name with a step through the folder", QUrl::fromLocalFile(folder + "/./x/../my copy.pdf")},
  };
  for (const Case& c : cases) EXPECT_EQ(savePathInFolder(c.chosen, shown), typed) << c.what;
  // An existing regular file may be replaced.
  QFile existing(typed);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  EXPECT_EQ(savePathInFolder(QUrl(typed), shown), typed);
}

TEST(SaveTarget, NothingOutsideTheShownFolderNorALinkNorASpecialFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = QFileInfo(dir.path()).canonicalFilePath();
  ASSERT_TRUE(QDir(root).mkpath("chosen/inner"));
  const QString folder = root + "/chosen";
  const QUrl shown = QUrl::fromLocalFile(folder);
  // The target does not exist, so writing through this link would create a file outside the
  // folder; the last check looks for exactly that.
  ASSERT_TRUE(QFile::link(root + "/outside.txt", folder + "/link.txt"));
  ASSERT_TRUE(QFile::link(root, folder + "/up"));
  // A pipe's name looks like any other file name, so only asking the file system what it is can
  // rule it out.
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
  struct Case {
    const char* what;
    QUrl chosen;
  };
  // Being somewhere below the folder is not enough: "inner/deeper.txt" is refused too. The address
  // with another scheme carries a path that would otherwise fit, which leaves the scheme as its
  // only fault.
  const Case cases[] = {
      {"a name climbing out", QUrl(folder + "/../escaped.txt")},
      {"a file in a folder beneath", QUrl::fromLocalFile(folder + "/inner/deeper.txt")},
      {"a name through a linked folder", QUrl::fromLocalFile(folder + "/up/escaped.txt")},
      {"a link to a file elsewhere", QUrl::fromLocalFile(folder + "/link.txt")},
      {"a pipe", QUrl(folder + "/pipe")},
      {"a folder", QUrl::fromLocalFile(folder + "/inner")},
      {"the folder itself", QUrl::fromLocalFile(folder + "/")},
      {"a relative name", QUrl("copy.txt")},
      {"another scheme", QUrl("https://example.com" + folder + "/copy.txt")},
      {"nothing", QUrl()},
  };
  for (const Case& c : cases) EXPECT_EQ(savePathInFolder(c.chosen, shown), std::nullopt) << c.what;
  // The name itself would do; without a shown folder there is nothing to hold it against.
  EXPECT_EQ(savePathInFolder(QUrl::fromLocalFile(folder + "/fine.txt"), QUrl()), std::nullopt)
      << "no folder shown, no place to write";
  EXPECT_FALSE(QFile::exists(root + "/outside.txt"));
}

}  // namespace
}  // namespace voma
