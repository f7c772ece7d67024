/*
 * Paints a small icon into an array of RGBA pixels and writes it out as a PNG, using zlib only for
 * the compression and the checksums. The sheet and its border come from two overlapping
 * rectangles, the word from glyphs stored as rows of text. The encoder then turns the pixels into
 * the header, data and end chunks, in the order PNG requires.
 */
#include "domain/export/attachment_icon.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace voma {
namespace {

constexpr int kSize = 64;
using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kPaper{255, 252, 247, 255};
constexpr Rgba kInk{154, 101, 40, 255};

// Pixels lie row by row from the top left and start fully transparent. In fill, right and bottom
// are exclusive, and nothing checks the bounds, so callers must stay within 0 to kSize.
struct Canvas {
  std::vector<Rgba> pixels = std::vector<Rgba>(kSize * kSize, Rgba{0, 0, 0, 0});
  void fill(int left, int top, int right, int bottom, Rgba colour) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) pixels[y * kSize + x] = colour;
    }
  }
};

// Capital letters 7 pixels wide and 10 high with 2-pixel strokes, about the cap
// height of a 14-point sans-serif face at 96 dpi.
constexpr int kGlyphHeight = 10;
// A row may be shorter than the width; the rest of it is simply not painted. The width serves only
// to place the next letter.
struct Glyph {
  int width;
  std::array<std::string_view, kGlyphHeight> rows;
};
constexpr Glyph kF{7, {"#######", "#######", "##", "##", "######", "######", "##", "##", "##", "##"}};
constexpr Glyph kI{2, {"##", "##", "##", "##", "##", "##", "##", "##", "##", "##"}};
constexpr Glyph kL{7, {"##", "##", "##", "##", "##", "##", "##", "##", "#######", "#######"}};
constexpr Glyph kE{7, {"#######", "#######", "##", "##", "######", "######", "##", "##", "#######", "#######"}};

// Each letter moves x on by its width plus a gap of 2: from 16 the letters start at 16, 25, 29 and
// 38.
void drawWord(Canvas& canvas, int left, int top) {
  int x = left;
  for (const Glyph* glyph : {&kF, &kI, &kL, &kE}) {
    for (int row = 0; row < kGlyphHeight; ++row) {
      const auto line = glyph->rows[row];
      for (int col = 0; col < static_cast<int>(line.size()); ++col) {
        if (line[col] == '#') canvas.pixels[(top + row) * kSize + x + col] = kInk;
      }
    }
    x += glyph->width + 2;
  }
}

void appendBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the checksum covers type and data, so the two are joined
// first.
void appendChunk(std::string& out, std::string_view type, std::string_view data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  appendBigEndian(out, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string encodePng(const Canvas& canvas) {
  std::string raw;
  // Each row is one filter byte and 64 * 4 colour bytes, 257 in all, which makes 16448 bytes for
  // the icon.
  for (int y = 0; y < kSize; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < kSize; ++x) {
      for (std::uint8_t c : canvas.pixels[y * kSize + x]) raw.push_back(static_cast<char>(c));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK) {
    throw std::runtime_error("Could not compress the attachment icon");
  }
  // The buffer had the worst-case size; compress has put the real one into packedSize, and the
  // unused tail must not reach the file.
  packed.resize(packedSize);
  std::string header;
  appendBigEndian(header, kSize);
  appendBigEndian(header, kSize);
  // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", "");
  return png;
}

}  // namespace

std::string attachmentIconPng() {
  Canvas canvas;
  // Paper goes over ink, 2 pixels further in on each side, which leaves the border; the order
  // matters.
  canvas.fill(12, 4, 52, 60, kInk);
  canvas.fill(14, 6, 50, 58, kPaper);
  drawWord(canvas, 16, 28);  // the word's box starts at (16, 25); its capitals 3 pixels lower
  return encodePng(canvas);
}

}  // namespace voma
