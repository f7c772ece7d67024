#pragma once
// Receipt photos are fitted before they become attachments: at most 2048 pixels on
// the long side, re-encoded as JPEG at quality 90, upright (the EXIF turn is applied
// to the pixels), unless the file already is a small enough JPEG. Undecodable input
// (HEIC, text, a picture too large to decode safely) comes back unchanged; GIFs are
// never touched. A pure function of bytes and name: no file is read or written.
#include <QByteArray>
#include <QFuture>
#include <QString>

namespace voma {

struct FittedImage {
  QByteArray bytes;
  bool changed = false;  // the caller must use these bytes or this name instead of its own file
  QString name;
};

inline constexpr int kFitLongSide = 2048;
inline constexpr qint64 kFitPassThroughBytes = 1'572'864;
// Pixels we agree to decode, counted at four bytes each: ordinary 48 MP photos fit,
// a picture that would need gigabytes is treated as undecodable.
inline constexpr qint64 kFitDecodeLimitBytes = 512LL * 1024 * 1024;

FittedImage fitReceiptImageSync(const QByteArray& bytes, const QString& name);
// The same work on a short-lived worker for image names other than GIFs; anything
// else completes at once with the input unchanged.
QFuture<FittedImage> fitReceiptImage(QByteArray bytes, QString name);

// The ".jpg" form of a name: "IMG_2041.PNG" gives "IMG_2041.jpg", "scan" gives
// "scan.jpg", ".png" gives ".png.jpg", blank names give "photo.jpg".
QString jpegNameOf(const QString& name);

}  // namespace voma
