/*
 * Wraps ZXing for both directions. The file and camera readers only prepare a picture, by capping
 * or cropping it, and then share one decoder, which turns library exceptions into "none found".
 * Drawing encodes the text into a module matrix and paints that matrix onto a white square.
 */
#include "widgets/qr_codec.h"

// Texts come out as UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QPainter>
#include <exception>

#include "widgets/capped_image.h"
#include "widgets/cover_crop_math.h"

namespace voma {
namespace {

ZXing::DecodeHints qrHints() {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryDownscale(false);
  hints.setMaxNumberOfSymbols(10);
  return hints;
}

std::optional<QString> validText(const ZXing::Result& result) {
  // A result may be found yet fail its checks; such a code, like one with blank text, is passed
  // over and the next one tried.
  if (!result.isValid()) return std::nullopt;
  const std::string utf8 = result.text();
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<QString> decodeQr(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  try {
    QImage source = image;
    if (source.width() > kQrDecodeCap || source.height() > kQrDecodeCap)
      source = source.scaled(cappedSize(source.size(), kQrDecodeCap), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Three bytes per pixel, as the RGB view below expects. The view does not own the pixels, so
    // source has to live until reading ends. The row stride is passed along because QImage pads
    // rows to four bytes: 5 pixels take 15 bytes but 16 are stored.
    source = source.convertToFormat(QImage::Format_RGB888);
    const ZXing::ImageView view(source.constBits(), source.width(), source.height(), ZXing::ImageFormat::RGB,
                                static_cast<int>(source.bytesPerLine()));
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, qrHints()))
      if (auto text = validText(result)) return text;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<QString> readQrImage(const QString& path) {
  const std::optional<QImage> image = readCappedImage(path, kQrDecodeCap);
  if (!image) return std::nullopt;
  return decodeQr(*image);
}

std::optional<QString> decodeQrFrame(const QImage& frame) {
  if (frame.isNull()) return std::nullopt;
  // For a 640 × 480 frame the side is 480 and the crop starts at (80, 0).
  const int side = std::min(frame.width(), frame.height());
  return decodeQr(frame.copy((frame.width() - side) / 2, (frame.height() - side) / 2, side, side));
}

QImage drawQr(const QString& payload, int size) {
  if (payload.isEmpty() || size <= 0) return {};
  QImage out(size, size, QImage::Format_RGB32);
  out.fill(Qt::white);
  ZXing::BitMatrix modules;
  try {
    modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                  .setEncoding(ZXing::CharacterSet::UTF8)
                  .setEccLevel(1)
                  .setMargin(0)
                  .encode(payload.toStdWString(), 0, 0);
  } catch (const std::exception&) {
    return out;  // too long for any version
  }
  // Takes off the 8 px margin on both sides; at 16 px or less nothing is left to draw in, and the
  // square stays white.
  const double inner = size - 16.0;
  if (modules.width() <= 0 || inner <= 0) return out;
  const double module = inner / modules.width();
  QPainter painter(&out);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  // Each module's edges are rounded to whole pixels from the same grid, so
  // neighbouring modules meet without gaps.
  const auto edge = [&](int i) { return 8 + static_cast<int>(std::lround(i * module)); };
  for (int y = 0; y < modules.height(); ++y)
    for (int x = 0; x < modules.width(); ++x)
      if (modules.get(x, y)) painter.drawRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)));
  return out;
}

}  // namespace voma
