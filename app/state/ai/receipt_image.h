#pragma once
// A picture made ready to attach or to send to the language model: upright, at
// most 2048 pixels on its long side and a JPEG, unless it already is a small
// enough one. GIFs, HEIC files and anything that does not decode pass unchanged.
#include <QByteArray>
#include <QFuture>
#include <QString>

namespace voma {

struct FittedImage {
  QByteArray bytes;
  bool changed = false;  // the caller must use these bytes or this name instead of its own
  QString name;
};

inline constexpr int kReceiptLongSide = 2048;
inline constexpr qsizetype kReceiptJpegKeepBytes = 1'572'864;
// Pixels we agree to decode, counted at four bytes each: ordinary 48 MP photos fit,
// a picture that would need gigabytes is treated as one that does not decode.
inline constexpr qint64 kReceiptDecodeLimitBytes = 512LL * 1024 * 1024;

// On the calling thread.
FittedImage fitReceiptImageSync(const QByteArray& bytes, const QString& name);
// On a worker of its own for pictures to decode; at once for every other file.
QFuture<FittedImage> fitReceiptImage(QByteArray bytes, QString name);
// IMG_2041.PNG → IMG_2041.jpg; a blank stem becomes "photo".
QString receiptJpegName(const QString& name);

}  // namespace voma
