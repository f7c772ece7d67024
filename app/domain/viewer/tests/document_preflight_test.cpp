/*
 * Feeds small hand-made documents to the preflight and checks which format it reports or why it
 * refuses them. The first tests take the single steps: the container from the leading bytes, the
 * format from an extension or from archive part names, and the text of a failure. The later ones
 * run inspectDocument on whole inputs, with archives from zipWith and compound files from the
 * shared builder. Most compare through failureText, which turns either outcome into one string.
 */
#include "domain/viewer/document_preflight.h"

#include <gtest/gtest.h>

#include "domain/viewer/tests/compound_samples.h"

namespace voma {
namespace {

using tests::putU16;
using tests::putU32;

// The sizes are claims written into the directory with no data behind them, so an entry can
// announce 100 MiB at no cost.
struct SampleEntry {
  std::string name;
  std::uint32_t compressed = 10;
  std::uint32_t uncompressed = 10;
};

// A ZIP's central directory and end record (the preflight reads nothing else),
// after a stand-in for the local entries, then the comment and any trailing bytes.
std::string zipWith(const std::vector<SampleEntry>& entries, std::size_t commentLength = 0,
                    std::string_view trailing = {}, std::optional<std::uint16_t> announced = std::nullopt) {
  // The opening bytes make the sample count as a ZIP, and the filler moves the directory away from
  // offset 0, so it has to be found through the end record.
  std::string bytes = "PK\x03\x04 local entries stand here";
  const std::size_t directoryAt = bytes.size();
  for (const SampleEntry& entry : entries) {
    std::string header(46, '\0');
    putU32(header, 0, 0x02014B50);
    putU32(header, 20, entry.compressed);
    putU32(header, 24, entry.uncompressed);
    putU16(header, 28, static_cast<std::uint16_t>(entry.name.size()));
    // An extra field of 4 bytes and a comment of 3 follow each name. A reader that skipped the
    // name alone would look for the next header 7 bytes too early.
    putU16(header, 30, 4);
    putU16(header, 32, 3);
    bytes += header + entry.name + std::string(7, '-');  // the extra field and the comment
  }
  std::string end(22, '\0');
  putU32(end, 0, 0x06054B50);
  // A test can announce another count than the number of headers written.
  putU16(end, 10, announced.value_or(static_cast<std::uint16_t>(entries.size())));
  putU32(end, 16, static_cast<std::uint32_t>(directoryAt));
  putU16(end, 20, static_cast<std::uint16_t>(commentLength));
  // The trailing bytes aren't counted in the comment length, so they stand for data after the
  // archive's proper end.
  return bytes + end + std::string(commentLength, 'c') + std::string(trailing);
}

// A document accepted by mistake then shows up as a readable mismatch, such as a format name where
// a failure was expected, instead of a variant exception.
std::string failureText(const PreflightOutcome& outcome) {
  if (const auto* failure = std::get_if<DocumentFailure>(&outcome)) return failure->text();
  return formatText(std::get<PreflightReport>(outcome).format);
}

// Holds a root entry and no streams, so nothing inside tells Word from Excel and the file name has
// to decide.
const std::string kOle = tests::buildCompoundFile({});
const std::string kDocx = zipWith({{"[Content_Types].xml"}, {"word/document.xml"}});

TEST(DocumentFormatTest, ContainerComesFromTheFirstBytesOnly) {
  // Seven of the eight OLE signature bytes aren't enough, while two letters are enough for a ZIP.
  // A leading space isn't skipped.
  const std::vector<std::pair<std::string, ContainerKind>> rows{
      {"%PDF-1.7", ContainerKind::pdf},
      {"{\\rtf1", ContainerKind::rtf},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), ContainerKind::ole},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), ContainerKind::unknown},
      {"PK", ContainerKind::zip},
      {"P", ContainerKind::unknown},
      {" %PDF", ContainerKind::unknown},
      {"{\\rt", ContainerKind::unknown},
      {"", ContainerKind::unknown},
  };
  for (const auto& [bytes, kind] : rows) EXPECT_EQ(containerOf(bytes), kind) << bytes;
}

TEST(DocumentFormatTest, ExtensionPicksTheFirstFormatInDeclaredOrder) {
  // What follows the last dot counts, whatever its case, so x.tar.rtf is rtf and the bare name
  // .doc is doc. Macro-enabled variants share the format of the plain ones.
  const std::vector<std::pair<std::string, std::optional<DocumentFormat>>> rows{
      {"a.pdf", DocumentFormat::pdf},   {"A.DOCM", DocumentFormat::docx}, {"b.xlsm", DocumentFormat::xlsx},
      {"c.pptx", DocumentFormat::pptx}, {"sheet.XLS", DocumentFormat::xls}, {"data.TSV", DocumentFormat::csv},
      {"x.tar.rtf", DocumentFormat::rtf}, {"d.doc", DocumentFormat::doc}, {"e.ppt", DocumentFormat::ppt},
      {"report", std::nullopt},         {"report.", std::nullopt},        {"notes.txt", std::nullopt},
      {".doc", DocumentFormat::doc},
  };
  for (const auto& [name, format] : rows) EXPECT_EQ(formatFromExtension(name), format) << name;
  EXPECT_EQ(extensionOf("Report.ODT"), "odt");
  EXPECT_EQ(extensionOf("report."), "");
}

TEST(DocumentFormatTest, OoxmlMainPartsFollowDeclaredOrder) {
  // The workbook is listed first, yet docx wins: the order of the formats decides, not that of the
  // parts.
  EXPECT_EQ(formatFromOoxmlParts({"xl/workbook.xml", "word/document.xml"}), DocumentFormat::docx);
  EXPECT_EQ(formatFromOoxmlParts({"ppt/presentation.xml"}), DocumentFormat::pptx);
  // Part names are compared with their case, so the capitals make this no Word document.
  EXPECT_EQ(formatFromOoxmlParts({"Word/Document.xml", "content.xml"}), std::nullopt);
  EXPECT_EQ(formatText(DocumentFormat::pptx), "DocumentFormat.pptx");
}

TEST(DocumentFailureTest, TextIsTheCodeWithTheDetailInBrackets) {
  EXPECT_EQ(tooLargeFailure().text(), "too_large");
  EXPECT_EQ(encryptedDocumentFailure().text(), "encrypted_document (OLE compound file)");
  EXPECT_EQ(rendererFailure(true).code(), "renderer_timeout");
  EXPECT_EQ(rendererFailure(false, "E1 gone").text(), "renderer_crashed (E1 gone)");
  EXPECT_EQ(notFoundFailure("no such file").code(), "not_found");
  EXPECT_EQ(unexpectedFailure("disk full").code(), "unexpected");
  EXPECT_EQ(unsupportedFormatFailure().text(), "unsupported_format");
}

TEST(DocumentPreflightTest, SignatureDecidesAndNameOnlyHelpsWhereItMust) {
  const std::string text = "date,amount\n2024-01-01,5\n";
  // A known signature outweighs the name: PDF bytes called scan.docx are a PDF. An OLE file needs
  // the name to pick among doc, xls and ppt; with an OOXML extension or none it is taken for an
  // encrypted document, as Office wraps password-protected OOXML files in an OLE container. CSV
  // has no signature, so there the extension is the sole evidence. Empty input is refused even
  // with a good extension.
  const std::vector<std::tuple<std::string, std::string, std::string>> rows{
      {"%PDF-1.4", "", "DocumentFormat.pdf"},
      {"%PDF-1.4", "scan.docx", "DocumentFormat.pdf"},
      {"{\\rtf1 hello}", "letter.doc", "DocumentFormat.rtf"},
      {" {\\rtf1 hello}", "letter.rtf", "unsupported_format (unrecognised container)"},
      {kOle, "report.doc", "DocumentFormat.doc"},
      {kOle, "deck.PPT", "DocumentFormat.ppt"},
      {kOle, "sheet.XLS", "DocumentFormat.xls"},
      {kOle, "report.docx", "encrypted_document (OLE compound file)"},
      {kOle, "macro.xlsm", "encrypted_document (OLE compound file)"},
      {kOle, "report", "encrypted_document (OLE compound file)"},
      {text, "data.csv", "DocumentFormat.csv"},
      {text, "data.TSV", "DocumentFormat.csv"},
      {text, "data.txt", "unsupported_format (unrecognised container)"},
      {"", "a.pdf", "corrupt_document (empty file)"},
      {kDocx, "a.bin", "DocumentFormat.docx"},
  };
  for (const auto& [bytes, name, expected] : rows) EXPECT_EQ(failureText(inspectDocument(bytes, name)), expected) << name;
}

TEST(DocumentPreflightTest, EightyMebibytesIsTheLargestDocument) {
  std::string bytes(kLargestDocumentBytes, 'x');
  // Overwrites four bytes in place, so the size stays exactly at the limit, which is still
  // accepted.
  bytes.replace(0, 4, "%PDF");
  EXPECT_EQ(failureText(inspectDocument(bytes, "big.pdf")), "DocumentFormat.pdf");
  bytes.push_back('x');
  EXPECT_EQ(failureText(inspectDocument(bytes, "big.pdf")), "too_large");
}

TEST(DocumentPreflightTest, EndRecordIsFoundBehindTheLongestComment) {
  // The comment length is a 16-bit field, so the 22-byte end record can start at most 65,557 bytes
  // before the end of the file.
  const std::string longest = zipWith({{"word/document.xml"}}, 65535);
  EXPECT_EQ(failureText(inspectDocument(longest, "a.docx")), "DocumentFormat.docx");
  // One byte behind the longest comment pushes the record's start to 65,558 bytes from the end,
  // outside that range.
  const std::string oneMore = zipWith({{"word/document.xml"}}, 65535, "z");
  EXPECT_EQ(failureText(inspectDocument(oneMore, "a.docx")), "corrupt_document (central directory unreadable)");
}

TEST(DocumentPreflightTest, DirectoryDamageIsCutShortOrRefused) {
  // Three announced, the second header's signature broken: judged by the first.
  std::string damaged = zipWith({{"word/document.xml"}, {"a/../../evil"}, {"xl/workbook.xml"}});
  // The name follows the 46 fixed bytes of its header, so stepping back 46 gives the signature.
  // The broken header ends the walk, so its suspicious name isn't judged.
  const std::size_t second = damaged.find("a/../../evil") - 46;
  damaged[second] = 'X';
  EXPECT_EQ(failureText(inspectDocument(damaged, "a.docx")), "DocumentFormat.docx");

  std::string nameOutside = zipWith({{"word/document.xml"}});
  // Offset 28 of the header is the name length; 60,000 runs past the end of the file. As this is
  // the first header, no earlier entry is left to judge by.
  putU16(nameOutside, nameOutside.find("word/") - 46 + 28, 60000);
  EXPECT_EQ(failureText(inspectDocument(nameOutside, "a.docx")), "corrupt_document (central directory unreadable)");

  std::string offsetOutside = zipWith({{"word/document.xml"}});
  // Without a comment the end record is the last 22 bytes, and its offset 16 says where the
  // directory starts. The new value points just past the last byte.
  putU32(offsetOutside, offsetOutside.size() - 22 + 16, static_cast<std::uint32_t>(offsetOutside.size()));
  EXPECT_EQ(failureText(inspectDocument(offsetOutside, "a.docx")), "corrupt_document (central directory unreadable)");

  // A readable directory with no entries gets its own reason, unlike one that can't be read.
  EXPECT_EQ(failureText(inspectDocument(zipWith({}), "a.docx")), "corrupt_document (empty archive)");
  EXPECT_EQ(failureText(inspectDocument("PK\x05\x06", "a.docx")), "corrupt_document (central directory unreadable)");
  // Fewer headers than announced: the ones there are count.
  EXPECT_EQ(failureText(inspectDocument(zipWith({{"xl/workbook.xml"}}, 0, {}, 9), "a.xlsx")), "DocumentFormat.xlsx");
}

TEST(DocumentPreflightTest, ArchiveWithoutMainPartNamesTheExtension) {
  const std::string odt = zipWith({{"mimetype"}, {"content.xml"}});
  EXPECT_EQ(failureText(inspectDocument(odt, "a.odt")), "corrupt_document (no OOXML main part; extension says odt)");
  const auto bare = std::get<DocumentFailure>(inspectDocument(odt, "archive"));
  // A name without a dot has an empty extension, so the detail ends in a space.
  EXPECT_EQ(bare.detail, "no OOXML main part; extension says ");
}

TEST(DocumentPreflightTest, SuspiciousEntriesAreRefusedByTheFirstThatFails) {
  // Two dots anywhere in a name are refused, even in a..b, and so is a leading slash. An entry may
  // unpack to 200 times its packed size: 10 to 2000 passes, 10 to 2001 doesn't. A packed size of 0
  // is exempt from that ratio. Where two entries are bad, the earlier one is named, so bomb is
  // reported and not /abs.
  const std::vector<std::pair<std::vector<SampleEntry>, std::string>> rows{
      {{{"word/document.xml"}, {"word/../../x"}}, "suspicious_archive (word/../../x)"},
      {{{"a..b"}, {"word/document.xml"}}, "suspicious_archive (a..b)"},
      {{{"/etc/passwd"}, {"word/document.xml"}}, "suspicious_archive (/etc/passwd)"},
      {{{"word/document.xml", 10, 2001}}, "suspicious_archive (word/document.xml: 10 \u2192 2001)"},
      {{{"word/document.xml", 10, 2000}}, "DocumentFormat.docx"},
      {{{"word/document.xml", 0, 4000000}}, "DocumentFormat.docx"},
      {{{"bomb", 1, 201}, {"/abs"}}, "suspicious_archive (bomb: 1 \u2192 201)"},
  };
  for (const auto& [entries, expected] : rows) EXPECT_EQ(failureText(inspectDocument(zipWith(entries), "a.docx")), expected);
}

TEST(DocumentPreflightTest, EntryCountAndUnpackedTotalHaveLimits) {
  // The limit itself is allowed, and repeated names do no harm; one entry more is refused with no
  // detail.
  std::vector<SampleEntry> entries(kMostArchiveEntries, SampleEntry{"p"});
  entries.front().name = "word/document.xml";
  EXPECT_EQ(failureText(inspectDocument(zipWith(entries), "a.docx")), "DocumentFormat.docx");
  entries.push_back({"q"});
  EXPECT_EQ(failureText(inspectDocument(zipWith(entries), "a.docx")), "suspicious_archive");

  constexpr std::uint32_t kMiB = 1024 * 1024;
  // The three add up to exactly 300 MiB. Each unpacks to 100 times its size, well under the ratio
  // of 200, so the total alone is put to the test.
  const std::vector<SampleEntry> exactly{{"word/document.xml", kMiB, 100 * kMiB}, {"a", kMiB, 100 * kMiB},
                                         {"b", kMiB, 100 * kMiB}};
  EXPECT_EQ(failureText(inspectDocument(zipWith(exactly), "a.docx")), "DocumentFormat.docx");
  std::vector<SampleEntry> over = exactly;
  // A single byte over the total changes the answer, and the reason is too_large rather than
  // suspicious_archive.
  over.back().uncompressed += 1;
  EXPECT_EQ(failureText(inspectDocument(zipWith(over), "a.docx")), "too_large");
}

TEST(DocumentPreflightTest, MalformedNameBytesAreReplacedNotRefused) {
  // The byte FF can't occur in UTF-8. It turns into the replacement character in the detail, while
  // the refusal itself comes from the two dots after the slash.
  const auto outcome = inspectDocument(zipWith({{"word/document.xml"}, {"bad\xFF/..x"}}), "a.docx");
  const auto failure = std::get<DocumentFailure>(outcome);
  EXPECT_EQ(failure.kind, DocumentFailureKind::suspiciousArchive);
  EXPECT_EQ(failure.detail, "bad\uFFFD/..x");
}

}  // namespace
}  // namespace voma
