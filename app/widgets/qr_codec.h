#pragma once
// QR codes in and out: reading the text of one from a picture or a camera frame,
// and drawing a text as one. Decoding looks for QR codes only, tries harder and
// rotated, never inverted or downscaled, and works on at most 768 pixels a side.
#include <QImage>
#include <QString>
#include <optional>

namespace voma {

inline constexpr int kQrDecodeCap = 768;

// The trimmed text of the first valid code in the picture; none when no code is
// found or its text is only blanks.
std::optional<QString> decodeQr(const QImage& image);

// A picture file: decoded at most 768 pixels on its longer side, then searched whole.
std::optional<QString> readQrImage(const QString& path);

// A camera frame: the centred square whose side is the frame's shorter side.
std::optional<QString> decodeQrFrame(const QImage& frame);

// The text as a QR code of size × size pixels: level L, the smallest version that
// holds it, black modules on white inside an 8 px white margin. An empty text
// gives a null image; a text too long for any version a plain white square.
QImage drawQr(const QString& payload, int size);

}  // namespace voma
