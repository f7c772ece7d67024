/*
 * Builds the VML text for a sheet's attachment icons: one shared shape type, then a picture shape
 * for each file in the layout's groups. The layout supplies the pixel positions and the column of
 * the first attachment, and every shape shows the same icon through one relationship id.
 */
#include "domain/export/attachment_vml.h"

#include "domain/export/xlsx_text.h"

namespace voma {
namespace {

// The shapes refer to this type by its id, _x0000_t75, so the two must stay the same.
constexpr std::string_view kShapeType =
    "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" o:preferrelative=\"t\" "
    "path=\"m@4@5l@4@11@9@11@9@5xe\" filled=\"f\" stroked=\"f\"><v:stroke joinstyle=\"miter\"/><v:formulas>"
    "<v:f eqn=\"if lineDrawn pixelLineWidth 0\"/><v:f eqn=\"sum @0 1 0\"/><v:f eqn=\"sum 0 0 @1\"/>"
    "<v:f eqn=\"prod @2 1 2\"/><v:f eqn=\"prod @3 21600 pixelWidth\"/><v:f eqn=\"prod @3 21600 pixelHeight\"/>"
    "<v:f eqn=\"sum @0 0 1\"/><v:f eqn=\"prod @6 1 2\"/><v:f eqn=\"prod @7 21600 pixelWidth\"/>"
    "<v:f eqn=\"sum @8 21600 0\"/><v:f eqn=\"prod @7 21600 pixelHeight\"/><v:f eqn=\"sum @10 21600 0\"/>"
    "</v:formulas><v:path o:extrusionok=\"f\" gradientshapeok=\"t\" o:connecttype=\"rect\"/>"
    "<o:lock v:ext=\"edit\" aspectratio=\"t\"/></v:shapetype>";

// s is the shape's number and also its z-index; k is the file's place in its group and picks the
// column.
std::string shape(const XlsxAttachment& file, const XlsxSheetLayout& layout, int s, int k) {
  const long left = layout.dataPixelWidth + layout.pictureColumns * kPictureColumnPixels + k * kAttachmentColumnPixels + 40;
  // Pixels become points at 96 to the inch: the 64-pixel icon is 48pt wide.
  const double x = static_cast<double>(left) * 0.75;
  const double y = static_cast<double>(layout.rowTop(file.row) + 8) * 0.75;
  const std::string column = std::to_string(layout.firstAttachmentColumn + k);
  const std::string row = std::to_string(file.row);
  const std::string id = std::to_string(s);
  // The anchor repeats the position as cell and pixel offset pairs: 40 to 104 across and 8 to 72
  // down, 64 pixels each way. The 40 and 8 must match the offsets used for the margins. The file
  // name is escaped because it stands inside an attribute.
  return "<v:shape id=\"_x0000_s" + id + "\" type=\"#_x0000_t75\" style=\"position:absolute;margin-left:" +
         xlsxDecimal(x) + "pt;margin-top:" + xlsxDecimal(y) + "pt;width:48pt;height:48pt;z-index:" + id +
         "\" o:ole=\"t\" o:allowincell=\"t\" filled=\"f\" stroked=\"f\"><v:imagedata o:relid=\"rIdIcon\" o:title=\"" +
         xlsxEscape(file.fileName) + "\"/><x:ClientData ObjectType=\"Pict\"><x:MoveWithCells/><x:SizeWithCells/>" +
         "<x:Anchor>" + column + ",40," + row + ",8," + column + ",104," + row + ",72</x:Anchor><x:CF>Bitmap</x:CF>" +
         "</x:ClientData></v:shape>";
}

}  // namespace

std::string xlsxAttachmentVml(const XlsxSheet& sheet, const XlsxSheetLayout& layout) {
  std::string x =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";
  x += kShapeType;
  int s = kFirstAttachmentShape;
  for (const auto& group : layout.attachmentGroups) {
    // k starts again in each group while s runs on: groups of two files and one file give shapes
    // 1025, 1026 and 1027 with k 0, 1 and 0.
    for (std::size_t k = 0; k < group.size(); ++k) x += shape(sheet.attachments[group[k]], layout, s++, static_cast<int>(k));
  }
  return x + "</xml>";
}

}  // namespace voma
