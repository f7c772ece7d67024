/*
 * Turns the sheets into the ordered list of parts of an xlsx package and has writeZip pack them
 * into one string. Sheets go first, one at a time, because writing a worksheet fills the shared
 * string and decimal tables; the parts built from those tables and from the final counters follow
 * after the last sheet. XML, pictures and the icon are made at once, while a packaged file is
 * queued as a callback that runs when the archive reaches it. The input sheets must therefore stay
 * alive and unchanged until writeZip returns.
 */
#include "domain/export/xlsx_writer.h"

#include "domain/export/attachment_icon.h"
#include "domain/export/attachment_vml.h"
#include "domain/export/ole_package.h"
#include "domain/export/xlsx_book_parts.h"
#include "domain/export/xlsx_pictures.h"
#include "domain/export/xlsx_relationships.h"
#include "domain/export/xlsx_sheet_layout.h"
#include "domain/export/xlsx_worksheet.h"

namespace voma {
namespace {

ZipPart textPart(std::string name, std::string text) {
  // The size is read before the text is moved away: braced initializers run left to right, and
  // size is declared before text in ZipPart.
  ZipPart part{.name = std::move(name), .size = text.size(), .text = std::move(text), .make = {}};
  return part;
}

// Rows and packaged files count one unit each; progress hears of every 256th and the last.
class UnitCounter {
 public:
  // Keeps a reference to the callback, so the callable must outlive the counter; an empty one is
  // allowed and is tested before each call.
  UnitCounter(long total, const std::function<void(double)>& progress) : total_(total), progress_(progress) {}
  void done() {
    ++count_;
    // Units fill the first half of the bar. With 600 units the calls come at 256 (about 0.21), 512
    // (about 0.43) and 600 (0.5).
    if (progress_ && (count_ % 256 == 0 || count_ == total_)) progress_(static_cast<double>(count_) * 0.5 / static_cast<double>(total_));
  }

 private:
  long total_;
  long count_ = 0;
  const std::function<void(double)>& progress_;
};

// The counters run on across sheets, so that drawing and package names stay unique in the whole
// archive; a repeated entry name would make zip_file_add fail.
struct BookWriter {
  UnitCounter units;
  XlsxBookTables tables;
  std::vector<ZipPart> parts;
  int pictureCounter = 1;
  int drawingCounter = 1;
  int packageCounter = 1;
  bool iconWritten = false;

  // The sheet's files as embedded packages; returns the worksheet's closing elements.
  std::string addAttachments(const XlsxSheet& sheet, const XlsxSheetLayout& layout, int i,
                             std::vector<XlsxRelationship>& rels) {
    // One icon serves every attachment of the workbook, so only the first sheet with attachments
    // adds it.
    if (!iconWritten) {
      parts.push_back(textPart("xl/media/attachment.png", attachmentIconPng()));
      iconWritten = true;
    }
    const std::string vml = "attachments" + std::to_string(i) + ".vml";
    rels.push_back({"rIdVml", "vmlDrawing", "../drawings/" + vml});
    std::string objects = "<legacyDrawing r:id=\"rIdVml\"/><oleObjects>";
    // Shape numbers start afresh on each sheet and rise in group order. The shapeId written below
    // ties each object to a shape in this sheet's VML drawing, so both must number the files
    // alike.
    int s = kFirstAttachmentShape;
    for (const auto& group : layout.attachmentGroups) {
      for (int index : group) {
        const XlsxAttachment& file = sheet.attachments[index];
        const std::string embedding = "oleObject" + std::to_string(packageCounter++) + ".bin";
        // Captures the attachment by reference and copies no bytes. The size is computed without
        // building the package and must equal the length of what make returns, since the archive
        // is told it beforehand.
        parts.push_back({.name = "xl/embeddings/" + embedding,
                         .size = olePackageSize(file.fileName, file.bytes.size()),
                         .text = {},
                         .make = [&file] { return xlsxOlePackage(file.fileName, file.bytes); }});
        // Counts the file when it is queued; building and compressing it falls in the archive's
        // half of the progress.
        units.done();
        const std::string rel = "rIdObject" + std::to_string(s);
        rels.push_back({rel, "oleObject", "../embeddings/" + embedding});
        objects += "<oleObject progId=\"Package\" dvAspect=\"DVASPECT_ICON\" shapeId=\"" + std::to_string(s) +
                   "\" r:id=\"" + rel + "\"/>";
        ++s;
      }
    }
    parts.push_back(textPart("xl/drawings/" + vml, xlsxAttachmentVml(sheet, layout)));
    parts.push_back(textPart("xl/drawings/_rels/" + vml + ".rels",
                             xlsxRelationshipsXml({{"rIdIcon", "image", "../media/attachment.png"}})));
    return objects + "</oleObjects>";
  }

  void addSheet(const XlsxSheet& sheet, int i) {
    const XlsxSheetLayout layout = layoutSheet(sheet);
    std::vector<XlsxRelationship> rels;
    std::string tail;
    if (!sheet.images.empty()) {
      XlsxDrawing drawing = xlsxPictureDrawing(sheet, layout, pictureCounter);
      const std::string name = "drawing" + std::to_string(drawingCounter++) + ".xml";
      for (ZipPart& media : drawing.media) parts.push_back(std::move(media));
      parts.push_back(textPart("xl/drawings/" + name, std::move(drawing.xml)));
      parts.push_back(textPart("xl/drawings/_rels/" + name + ".rels", xlsxRelationshipsXml(drawing.relationships)));
      rels.push_back({"rId1", "drawing", "../drawings/" + name});
      tail += "<drawing r:id=\"rId1\"/>";
    }
    // Comes after the picture block because the worksheet schema wants drawing before
    // legacyDrawing and oleObjects.
    if (!sheet.attachments.empty()) tail += addAttachments(sheet, layout, i, rels);
    std::string xml = xlsxWorksheetXml(sheet, layout, tables, tail, [this] { units.done(); });
    const std::string name = "sheet" + std::to_string(i) + ".xml";
    // Relationship ids need to be unique only within this one sheet's file, so rId1 and rIdVml can
    // recur on other sheets. A sheet with neither pictures nor attachments gets no such file.
    if (!rels.empty()) parts.push_back(textPart("xl/worksheets/_rels/" + name + ".rels", xlsxRelationshipsXml(rels)));
    parts.push_back(textPart("xl/worksheets/" + name, std::move(xml)));
  }
};

long unitTotal(const std::vector<XlsxSheet>& sheets) {
  long total = 0;
  for (const auto& sheet : sheets) total += static_cast<long>(sheet.rows.size() + sheet.attachments.size());
  return total;
}

}  // namespace

std::string buildXlsx(const std::vector<XlsxSheet>& sheets, const std::function<void(double)>& progress) {
  const long total = unitTotal(sheets);
  BookWriter book{UnitCounter(total, progress), {}, {}};
  for (std::size_t i = 0; i < sheets.size(); ++i) book.addSheet(sheets[i], static_cast<int>(i + 1));
  book.parts.push_back(textPart("xl/sharedStrings.xml", xlsxSharedStringsXml(book.tables.strings)));
  book.parts.push_back(textPart("xl/workbook.xml", xlsxWorkbookXml(sheets)));
  book.parts.push_back(textPart("xl/_rels/workbook.xml.rels", xlsxWorkbookRelationshipsXml(sheets.size())));
  book.parts.push_back(textPart("xl/styles.xml", xlsxStylesXml(book.tables.decimals)));
  book.parts.push_back(textPart("_rels/.rels", xlsxPackageRelationshipsXml()));
  // drawingCounter holds the next free number, so one less is the number of drawings: after two
  // sheets with pictures it stands at 3 and 2 is passed.
  book.parts.push_back(textPart("[Content_Types].xml", xlsxContentTypesXml(sheets.size(), book.drawingCounter - 1)));
  return writeZip(book.parts, progress);
}

}  // namespace voma
