/*
 * Turns the image groups of a sheet layout into a drawing part, its relationships and the media
 * parts they point to. Each picture gets one entry in all three, linked by a relationship id local
 * to the drawing and a file number that runs on across sheets. The layout must have been made from
 * the same sheet, since its groups hold indexes into the sheet's images.
 */
#include "domain/export/xlsx_pictures.h"

#include <algorithm>
#include <cmath>

#include "domain/export/xlsx_xml.h"

namespace voma {
namespace {

// An inch is 914400 EMU and 96 pixels, hence 9525 per pixel.
constexpr long kEmuPerPixel = 9525;

// The lower bound keeps very flat pictures visible: 1000 by 2 scales to a height of 0.19, which
// rounds to 0 and is raised to 1.
int shownSide(double side) { return std::clamp(static_cast<int>(std::round(side)), 1, 96); }

std::string anchor(const XlsxImage& image, int column, int e, XlsxPictureSize size) {
  const std::string cx = std::to_string(size.width * kEmuPerPixel);
  const std::string cy = std::to_string(size.height * kEmuPerPixel);
  const std::string rel = "rId" + std::to_string(e + 1);
  // The offset of 38100 EMU is 4 pixels, so a 96-pixel picture ends at 100, inside the 104-pixel
  // object row.
  std::string x = "<xdr:oneCellAnchor><xdr:from><xdr:col>" + std::to_string(column) +
                  "</xdr:col><xdr:colOff>38100</xdr:colOff><xdr:row>" + std::to_string(image.row) +
                  "</xdr:row><xdr:rowOff>38100</xdr:rowOff></xdr:from>";
  x += "<xdr:ext cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
  x += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(e + 2) + "\" name=\"Picture " +
       std::to_string(e + 1) + "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>";
  x += "<xdr:blipFill><a:blip r:embed=\"" + rel + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>";
  x += "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy +
       "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
  return x + "<xdr:clientData/></xdr:oneCellAnchor>";
}

}  // namespace

XlsxPictureSize xlsxFitPicture(int width, int height) {
  if (width < 1 || height < 1) return {96, 96};
  // The longer side becomes 96, so small pictures are enlarged too: 200 by 100 gives 96 by 48, and
  // 10 by 10 gives 96 by 96.
  const double scale = 96.0 / std::max(width, height);
  return {shownSide(width * scale), shownSide(height * scale)};
}

XlsxDrawing xlsxPictureDrawing(const XlsxSheet& sheet, const XlsxSheetLayout& layout, int& pictureCounter) {
  XlsxDrawing drawing;
  drawing.xml = std::string(kXmlDeclaration) + "<xdr:wsDr xmlns:xdr=\"" + std::string(kDrawingNs) + "\" xmlns:a=\"" +
                std::string(kDrawingMainNs) + "\" xmlns:r=\"" + std::string(kRelNs) + "\">";
  int e = 0;
  for (const auto& group : layout.imageGroups) {
    // k restarts with each row and picks the column; e runs through the whole drawing and picks
    // the ids.
    for (std::size_t k = 0; k < group.size(); ++k, ++e) {
      const XlsxImage& image = sheet.images[group[k]];
      const int n = pictureCounter++;
      const std::string file = "image" + std::to_string(n) + "." + image.extension;
      // make refers to the image inside the sheet, so the sheet and its images must stay alive and
      // unmoved until the part has been written.
      drawing.media.push_back(
          {.name = "xl/media/" + file, .size = image.bytes.size(), .text = {}, .make = [&image] { return image.bytes; }});
      drawing.relationships.push_back({"rId" + std::to_string(e + 1), "image", "../media/" + file});
      const int column = layout.dataColumns + static_cast<int>(k);
      drawing.xml += anchor(image, column, e, xlsxFitPicture(image.width, image.height));
    }
  }
  drawing.xml += "</xdr:wsDr>";
  return drawing;
}

}  // namespace voma
