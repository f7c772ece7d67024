#pragma once
// Turns the chosen part of a photo into a cover picture of fixed size, and keeps
// it as a PNG file in a temporary folder for the caller to store.
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

namespace voma {

// The source rectangle drawn into a picture of exactly the cover's output size.
QImage renderCover(const QImage& image, const QRectF& source);

// Writes the PNG to a new file "voma-cover-<microseconds>.png" in the folder; the
// file is created afresh (never one that already exists, nor through a link),
// readable by this user only.
// The path, or none when encoding or writing failed.
std::optional<QString> writeCoverPng(const QImage& cover, const QString& folder);

}  // namespace voma
