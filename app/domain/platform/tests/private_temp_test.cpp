/*
 * Checks how temporary file names are cleaned and how private files and folders are created,
 * protected and removed. The tests that write files pass a QTemporaryDir as base, which keeps them
 * out of the user's real folder. Permissions are read back with stat, and links are planted to see
 * that neither writing nor removing follows them. The last test changes the process environment
 * and puts it back.
 */
#include "domain/platform/private_temp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace voma {
namespace {
namespace fs = std::filesystem;

TEST(PrivateTempTest, FileNamesAreCleaned) {
  // The NUL row gives its length, 3, because a string built from the bare literal would end at the
  // NUL. The long row has 154 characters; its last 100 are 96 letters and ".pdf".
  const struct {
    std::string name;
    std::string expected;
  } rows[] = {
      {"a/b:c\\d", "a_b_c_d"},
      {"  receipt.pdf  ", "receipt.pdf"},
      {"", "file"},
      {"   ", "file"},
      {".", "file"},
      {"..", "file"},
      {std::string("x\0y", 3), "x_y"},
      {std::string(150, 'a') + ".pdf", std::string(96, 'a') + ".pdf"},
      {"发票发票.pdf", "发票.pdf"},  // counted in characters, never cut inside one
  };
  for (const auto& row : rows) {
    // "发票发票.pdf" has 8 characters, of which the last 6 stay. Counted in UTF-8 bytes, 6 would cut
    // into the second "票", which takes three.
    const std::size_t max = row.name.starts_with("发") ? 6 : 100;
    EXPECT_EQ(cleanTempFileName(row.name, max, "file"), row.expected) << row.name;
  }
}

TEST(PrivateTempTest, NamedFilesAndFoldersArePrivate) {
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  const fs::path file = writePrivateTempNamed("voma-fit-", "IMG 1.jpg", Bytes{'j'}, base);
  EXPECT_TRUE(file.filename().string().starts_with("voma-fit-"));
  EXPECT_TRUE(file.filename().string().ends_with("-IMG 1.jpg"));
  // The same prefix and name give another path, because the random part differs.
  EXPECT_NE(file, writePrivateTempNamed("voma-fit-", "IMG 1.jpg", Bytes{'j'}, base));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const fs::path folder = makePrivateTempFolder("voma-preview-", base);
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The name is cleaned here too: "a/b.pdf" becomes "a_b.pdf" and does not point into a subfolder
  // "a".
  writeNewFileIn(folder, "a/b.pdf", Bytes{'%'});
  EXPECT_TRUE(fs::is_regular_file(folder / "a_b.pdf"));
  // The same name twice is refused rather than overwritten.
  EXPECT_THROW(writeNewFileIn(folder, "a/b.pdf", Bytes{'x'}), std::runtime_error);
}

TEST(PrivateTempTest, PlantedLinkIsNeverFollowed) {
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  const fs::path folder = makePrivateTempFolder("voma-external-", base);
  const fs::path victim = fs::path(dir.path().toStdString()) / "victim.txt";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, folder / "note.txt");

  // A link counts as a taken name, so the write fails before anything reaches victim.txt.
  EXPECT_THROW(writeNewFileIn(folder, "note.txt", Bytes{'x', 'y'}), std::runtime_error);
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");

  removePrivateTemp(folder);
  // symlink_status does not follow links, so a link left at this path would be noticed as well.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(victim));
}

TEST(PrivateTempTest, SweepRemovesOnlyTheGivenPrefixes) {
  QTemporaryDir dir;
  const fs::path base = dir.path().toStdString();
  EXPECT_EQ(sweepPrivateTemp({"voma-fit-"}, base), 0u);  // no folder yet
  const fs::path fit = writePrivateTempNamed("voma-fit-", "a.jpg", Bytes{'a'}, base);
  const fs::path preview = makePrivateTempFolder("voma-preview-", base);
  writeNewFileIn(preview, "b.png", Bytes{'b'});
  const fs::path cloud = writePrivateTempNamed("voma-cloud-", "qr.png", Bytes{'c'}, base);

  // Counts entries directly in the private folder: the file and the preview folder make 2, and
  // b.png inside the folder is not counted.
  EXPECT_EQ(sweepPrivateTemp({"voma-fit-", "voma-preview-"}, base), 2u);
  EXPECT_FALSE(fs::exists(fit));
  EXPECT_FALSE(fs::exists(preview));
  EXPECT_TRUE(fs::exists(cloud));
}

TEST(PrivateTempTest, RuntimeFolderIsPreferred) {
  QTemporaryDir dir;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer from getenv; afterwards before only tells
  // whether the variable was set.
  const std::string saved = before ? before : "";
  setenv("XDG_RUNTIME_DIR", dir.path().toUtf8().constData(), 1);
  EXPECT_EQ(privateTempBase(), fs::path(dir.path().toStdString()));
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  EXPECT_EQ(privateTempBase(), fs::temp_directory_path());
  if (before) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace voma
