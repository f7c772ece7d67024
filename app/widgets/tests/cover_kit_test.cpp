// Cover tiles and the crop page's work: what a tile shows, the capped decode,
// the geometry of the hole and the pan, and the rendered file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

#include "features/shell/tests/real_window_fixture.h"
#include "widgets/capped_image.h"
#include "widgets/count_badge.h"
#include "widgets/cover_crop_math.h"
#include "widgets/cover_cropper.h"
#include "widgets/cover_face.h"
#include "widgets/cover_render.h"
#include "widgets/cover_tile.h"

namespace voma {
namespace {

// Image plug-ins and painted items want the GUI application every test program shares.
using CountBadge = tests::RealWindowFixture<>;
using CoverFace = tests::RealWindowFixture<>;
using CappedImage = tests::RealWindowFixture<>;
using CoverCrop = tests::RealWindowFixture<>;

// The format is passed on its own, so the suffix in the name doesn't choose it. A failed save
// marks the test as failed, but the path is still returned and the test goes on.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size, const char* format = "PNG") {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(picture.save(path, format));
  return path;
}

TEST_F(CountBadge, LabelsCountsUpToNinetyNine) {
  // The pairs 0 and 1, and 99 and 100, sit on either side of the two changes: no label at zero or
  // below, and a fixed "99+" from one hundred up.
  const std::vector<std::pair<int, QString>> cases{
      {-3, ""}, {0, ""}, {1, "1"}, {7, "7"}, {42, "42"}, {99, "99"}, {100, "99+"}, {5000, "99+"}};
  for (const auto& [count, label] : cases) EXPECT_EQ(countBadgeLabel(count), label) << count;
}

TEST_F(CoverFace, TheFirstCharacterIsAWholeGrapheme) {
  // Taking one QChar would split the surrogate pairs, and taking one code point would still lose
  // the combining accent, the rest of the joined family or the second half of the flag.
  const std::vector<std::pair<QString, QString>> cases{
      {"", ""},
      {"Home", "H"},
      {"家庭账本", "家"},
      {"Éte", "É"},                                                // precomposed
      {QString::fromUtf8("E\u0301te"), QString::fromUtf8("E\u0301")},  // letter and combining accent
      {QString::fromUtf8("\U0001F3E0 Home"), QString::fromUtf8("\U0001F3E0")},  // outside the BMP
      {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467 family"),
       QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467")},  // a joined emoji sequence
      {QString::fromUtf8("\U0001F1E8\U0001F1F3 trip"), QString::fromUtf8("\U0001F1E8\U0001F1F3")},  // a flag
  };
  for (const auto& [name, first] : cases) EXPECT_EQ(firstGrapheme(name), first) << name.toStdString();
}

TEST_F(CoverFace, AMissingFileShowsTheInitialAndARewriteGetsANewKey) {
  QTemporaryDir dir;
  EXPECT_EQ(coverSource(""), "");
  EXPECT_EQ(coverSource(dir.filePath("gone.png")), "") << "a deleted cover shows the initial letter";
  // Opening for writing creates the file, and the temporary QFile closes it at the end of the
  // statement, which leaves zero bytes on disk. Such a file counts as no cover.
  QFile(dir.filePath("empty.png")).open(QIODevice::WriteOnly);
  EXPECT_EQ(coverSource(dir.filePath("empty.png")), "");
  const QString path = writePicture(dir, "b1.png", {10, 10});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The time is set by hand because two writes in quick succession could get the same stamp on a
  // coarse file system, and the comparison below needs two that differ.
  file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000), QFileDevice::FileModificationTime);
  file.close();
  const QUrl first(coverSource(path));
  EXPECT_EQ(first.toLocalFile(), QFileInfo(path).absoluteFilePath());
  // The modification time in milliseconds travels as the URL's fragment. It makes the URL differ
  // per version while the local path stays the same, as the check above shows.
  EXPECT_EQ(first.fragment(), "1700000000000");
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Five seconds later, with the same bytes in the file: the new key comes from the time alone,
  // not from the content.
  file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'700'000'005'000), QFileDevice::FileModificationTime);
  file.close();
  EXPECT_NE(QUrl(coverSource(path)), first) << "a rewritten cover is loaded again";
}

TEST_F(CoverFace, ATileShowsItsPictureOnlyWhileTheFileIsThere) {
  QTemporaryDir dir;
  CoverTile tile;
  tile.setBookName(QString::fromUtf8("\U0001F3E0 Home"));
  tile.setCoverPath(dir.filePath("b1.png"));
  EXPECT_FALSE(tile.showsPicture()) << "no file yet";
  EXPECT_EQ(tile.initial(), QString::fromUtf8("\U0001F3E0"));
  writePicture(dir, "b1.png", {800, 1056});
  // The path is the same as before, so the setter has to look at the disk again even for an equal
  // value. Returning early there would leave the tile on its initial letter, and the later steps
  // of this test lean on the same behaviour.
  tile.setCoverPath(dir.filePath("b1.png"));
  EXPECT_TRUE(tile.showsPicture());
  QFile::remove(dir.filePath("b1.png"));
  tile.setCoverPath(dir.filePath("b1.png"));
  EXPECT_FALSE(tile.showsPicture()) << "a deleted cover shows the initial letter, not an empty picture";
  // This file exists and isn't empty, so a check of presence or size would pass it; the tile must
  // find out that it can't be read as a picture.
  QFile text(dir.filePath("b1.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  text.close();
  tile.setCoverPath(dir.filePath("b1.png"));
  EXPECT_FALSE(tile.showsPicture());
}

TEST_F(CappedImage, LargePicturesAreDecodedAtTheCapAndOthersAsTheyAre) {
  QTemporaryDir dir;
  struct Case {
    QSize file;
    int cap;
    QSize decoded;
  };
  // The longer side is brought down to the cap and the other follows: 4000 by 3000 at 2048 gives
  // 3000 * 2048 / 4000 = 1536. For 5000 by 2 at 768 the short side would come to about 0.3 and is
  // held at 1, since an image with a zero side is null. A picture at or below the cap isn't
  // enlarged.
  for (const Case& c : std::vector<Case>{{{4000, 3000}, 2048, {2048, 1536}},
                                         {{3000, 4000}, 2048, {1536, 2048}},
                                         {{2048, 2048}, 2048, {2048, 2048}},
                                         {{4000, 3000}, 768, {768, 576}},
                                         {{5000, 2}, 768, {768, 1}},
                                         {{300, 200}, 768, {300, 200}}}) {
    // The name comes from the size alone, so the second 4000 by 3000 case writes over the first
    // file with an equal picture and differs only in its cap.
    const QString path = writePicture(dir, QStringLiteral("p%1x%2.jpg").arg(c.file.width()).arg(c.file.height()),
                                      c.file, "JPG");
    const std::optional<QImage> image = readCappedImage(path, c.cap);
    ASSERT_TRUE(image) << c.file.width() << "x" << c.file.height();
    EXPECT_EQ(image->size(), c.decoded) << c.file.width() << "x" << c.file.height() << " cap " << c.cap;
  }
}

TEST_F(CappedImage, WhatIsNoPictureIsRefused) {
  QTemporaryDir dir;
  QFile text(dir.filePath("notes.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture at all, only words");
  text.close();
  EXPECT_FALSE(readCappedImage(text.fileName(), 2048));
  EXPECT_FALSE(readCappedImage(dir.filePath("missing.jpg"), 2048));
  EXPECT_FALSE(readCappedImage(dir.path(), 2048)) << "a folder";
}

TEST_F(CoverCrop, TheHoleHasTheCoverShapeAndFitsTheArea) {
  // The hole is 56 less than the area along the side that decides: 456 - 56 = 400 wide, and the
  // 800 by 1056 shape then gives 400 * 1056 / 800 = 528. In the wide area below, 320 - 56 = 264 is
  // the height and 264 * 800 / 1056 = 200 the width.
  const QRectF tall = coverHole({456, 1000});
  EXPECT_DOUBLE_EQ(tall.width(), 400);
  EXPECT_DOUBLE_EQ(tall.height(), 528);
  EXPECT_EQ(tall.center(), QPointF(228, 500));
  // A very wide area: the height decides.
  const QRectF wide = coverHole({2000, 320});
  EXPECT_DOUBLE_EQ(wide.height(), 264);
  EXPECT_DOUBLE_EQ(wide.width(), 200);
  EXPECT_EQ(wide.center(), QPointF(1000, 160));
}

TEST_F(CoverCrop, AtZoomOneTheImageMovesOnlyAlongItsLongerSide) {
  const QSizeF hole(400, 528);
  const QSizeF landscape(2048, 1536);
  // The scale has to cover the hole on both sides, so the larger ratio wins: 400 / 2048 is about
  // 0.195 and 528 / 1536 is 0.34375.
  const double s = coverScale(hole, landscape);
  EXPECT_DOUBLE_EQ(s, 528.0 / 1536);  // the height just fits
  const QPointF pan = clampPan({5000, -5000}, landscape, hole, s);
  EXPECT_DOUBLE_EQ(pan.y(), 0) << "no room along the side that just fits";
  // At this scale the image is 704 wide over a hole of 400, so it can move (704 - 400) / 2 = 152
  // either way before an edge would enter the hole.
  EXPECT_NEAR(pan.x(), (2048 * s - 400) / 2, 1e-9);
  // At twice the scale the image measures 1408 by 1056, which leaves 504 sideways and 264 up and
  // down, so a pan of -30 and 40 passes unchanged.
  EXPECT_EQ(clampPan({-30, 40}, landscape, hole, s * 2), QPointF(-30, 40)) << "zoomed in, room both ways";
  // A portrait photo thinner than the cover: the width fits, the height moves.
  const double portraitScale = coverScale(hole, {1000, 3000});
  // Here 400 / 1000 beats 528 / 3000. The image becomes 400 by 1200, so there is no room sideways
  // and the 99 asked for below comes back as 0.
  EXPECT_DOUBLE_EQ(portraitScale, 0.4);
  EXPECT_EQ(clampPan({99, 0}, {1000, 3000}, hole, portraitScale).x(), 0);
}

TEST_F(CoverCrop, ZoomStaysBetweenOneAndFive) {
  EXPECT_EQ(clampZoom(0.3), 1.0);
  EXPECT_EQ(clampZoom(2.5), 2.5);
  EXPECT_EQ(clampZoom(9), 5.0);
}

TEST_F(CoverCrop, TheSourceIsWhatTheHoleShowsAndStaysInTheImage) {
  const QSizeF image(2048, 1536);
  const QRectF hole = coverHole({456, 1000});
  const double s = coverScale(hole.size(), image);
  // Centred: the middle of the image, as tall as the image.
  QRectF source = cropSource(hole, imageOnScreen(hole, image, s, {}), image, s);
  EXPECT_NEAR(source.height(), 1536, 1e-6);
  // The hole's 400 screen units divided by the scale of 0.34375 give about 1164 image pixels.
  EXPECT_NEAR(source.width(), 400 / s, 1e-6);
  EXPECT_NEAR(source.center().x(), 1024, 1e-6);
  // Panned to the right edge: the source ends at the image's left edge.
  const QPointF limit = clampPan({1e6, 0}, image, hole.size(), s);
  source = cropSource(hole, imageOnScreen(hole, image, s, limit), image, s);
  EXPECT_NEAR(source.left(), 0, 1e-6);
  // A pan beyond the limit never reaches outside the image.
  source = cropSource(hole, imageOnScreen(hole, image, s, {-1e6, 0}), image, s);
  // The pan went in without clampPan, so cropSource has to keep the rectangle inside by itself.
  // The bounds are exact, with no tolerance, because a source past 2048 would take in pixels that
  // don't exist.
  EXPECT_LE(source.right(), 2048);
  EXPECT_GE(source.left(), 0);
}

TEST_F(CoverCrop, TheRenderedCoverIsAlways800By1056) {
  QTemporaryDir dir;
  // One picture above the decoding cap, one far thinner than the cover and one of a single pixel,
  // which has to be enlarged to fill the output.
  for (const QSize size : {QSize(4000, 3000), QSize(30, 2000), QSize(1, 1)}) {
    const QString photo = writePicture(dir, QStringLiteral("photo%1.png").arg(size.width()), size);
    CoverCropper cropper;
    cropper.setOutputFolder(dir.path());
    cropper.setSize({456, 700});
    cropper.setSource(photo);
    ASSERT_TRUE(cropper.loaded());
    EXPECT_LE(std::max(cropper.imageSize().width(), cropper.imageSize().height()), 2048);
    // A gesture scales and moves from where it began, so begin comes before update. The render
    // then starts from a zoomed and shifted crop, not from the resting position.
    cropper.beginGesture({0, 0});
    cropper.updateGesture(3.7, {40, -25});
    const QString path = cropper.commit();
    ASSERT_FALSE(path.isEmpty()) << size.width();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("voma-cover-"));
    EXPECT_TRUE(path.endsWith(".png"));
    // Read back from the file, so this covers what was written and not just what the cropper holds
    // in memory.
    EXPECT_EQ(QImageReader(path).size(), QSize(800, 1056));
    // The first commit uses up the page: a second one gives an empty path even though the picture
    // is still loaded.
    EXPECT_TRUE(cropper.commit().isEmpty()) << "one render per page";
  }
}

TEST_F(CoverCrop, ANonPictureLeavesNothingToSave) {
  QTemporaryDir dir;
  QFile text(dir.filePath("x.jpg"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("hello");
  text.close();
  CoverCropper cropper;
  cropper.setOutputFolder(dir.path());
  cropper.setSize({456, 700});
  cropper.setSource(text.fileName());
  // Reading fails on the content, whatever the .jpg suffix says. Commit then has to return an
  // empty path and leave no partial file in the folder.
  EXPECT_TRUE(cropper.failed());
  EXPECT_FALSE(cropper.loaded());
  EXPECT_TRUE(cropper.commit().isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList({"voma-cover-*"}, QDir::Files).size(), 0);
}

TEST_F(CoverCrop, ARenderNeverWritesThroughAnExistingName) {
  QTemporaryDir dir;
  QImage cover(800, 1056, QImage::Format_RGB32);
  cover.fill(Qt::red);
  // The same image goes to the same folder twice, so nothing but the chosen name can keep the
  // second file from replacing the first.
  const std::optional<QString> first = writeCoverPng(cover, dir.path());
  const std::optional<QString> second = writeCoverPng(cover, dir.path());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Masks out all but the read bits of group and others, and both have to be off.
  EXPECT_EQ(QFile::permissions(*first) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
      << "a private photo in the shared temporary folder";
  // The missing folders aren't created on the way; the result is simply empty.
  EXPECT_FALSE(writeCoverPng(cover, dir.filePath("no/such/folder")));
}

}  // namespace
}  // namespace voma
