#pragma once
// A picture of an exported workbook from a file's bytes, judged by the bytes and
// not by the name. PNG, JPEG and GIF keep their bytes (only the header is read for
// the size); WebP, TIFF, BMP and the other formats the decoders know become PNG;
// anything else (HEIC among them) gives none, and the file is packaged instead.
#include <optional>
#include <string>

#include "domain/export/xlsx_model.h"

namespace voma {

std::optional<XlsxImage> exportPicture(const std::string& bytes, int row);

}  // namespace voma
