/*
 * Turns a document source into what the viewer page needs, in one run that a stop token can end
 * between steps. prepareDocument loads the bytes, rewrites plain text as RTF, lets the preflight
 * settle the format and, for formats other than PDF, converts the page text, extracts a plain text
 * copy and builds the workspace. Exceptions from the loader and from the conversion are caught
 * here and leave as a DocumentFailure value. The functions keep no state between calls.
 */
#include "state/viewer/document_preparation.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "domain/viewer/document_preflight.h"
#include "state/viewer/office_text.h"

namespace voma {
namespace {

// "65" or "x41" of "&#65;" / "&#x41;".
QString characterReference(std::string_view number) {
  // front() needs at least one character, which the caller ensures by asking for an entity longer
  // than "&#;". "x41" is read from its second character in base 16 and gives 65, the letter A.
  const bool hex = number.front() == 'x' || number.front() == 'X';
  const char32_t code = static_cast<char32_t>(std::strtoul(std::string(number.substr(hex ? 1 : 0)).c_str(), nullptr, hex ? 16 : 10));
  return QString::fromUcs4(&code, 1);
}

// The converted bodies are plain markup: paragraphs and line breaks end lines,
// other tags go, and the entities the converters write are read back.
QString htmlAsPlainText(std::string_view html) {
  QString text;
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<') {
      const std::size_t end = html.find('>', at);
      const std::string_view tag = html.substr(at, end == std::string_view::npos ? html.size() - at : end - at + 1);
      // Matching by prefix covers "<br>", "<br/>" and tags with attributes alike.
      // "<p>one</p><p>two</p>" becomes "one", a line end and "two"; the final trim takes off the
      // last line end.
      if (tag.starts_with("</p") || tag.starts_with("<br")) text += QLatin1Char('\n');
      at = end == std::string_view::npos ? html.size() : end + 1;
    } else if (c == '&') {
      const std::size_t end = html.find(';', at);
      // A "&" with no ";" after it counts as a one-character entity: it is written as itself and
      // the scan moves on by one.
      const std::string_view entity = html.substr(at, end == std::string_view::npos ? 1 : end - at + 1);
      if (entity == "&amp;") text += QLatin1Char('&');
      else if (entity == "&lt;") text += QLatin1Char('<');
      else if (entity == "&gt;") text += QLatin1Char('>');
      else if (entity == "&quot;") text += QLatin1Char('"');
      else if (entity.starts_with("&#") && entity.size() > 3) text += characterReference(entity.substr(2, entity.size() - 3));
      else text += QLatin1Char('&');
      at += entity.size() > 1 ? entity.size() : 1;
    } else {
      const std::size_t end = html.find_first_of("<&", at);
      // The character here is neither "<" nor "&", so the run is not empty and the loop moves
      // forward.
      const std::string_view run = html.substr(at, end == std::string_view::npos ? html.size() - at : end - at);
      text += QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size()));
      at += run.size();
    }
  }
  return text.trimmed();
}

// CSV is its own plain text and stays untrimmed. An empty answer from officeText, which it gives
// for formats it does not read as well as for files it cannot open, falls through to the converted
// HTML body.
QString plainTextOf(DocumentFormat format, std::string_view bytes, const PageText& page) {
  if (format == DocumentFormat::csv) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (format == DocumentFormat::xls) return QString::fromStdString(page.sheetText).trimmed();
  if (const std::string office = officeText(bytes, format); !office.empty()) return QString::fromStdString(office).trimmed();
  if (!isConvertedFormat(format)) return {};
  return htmlAsPlainText(page.body);
}

DocumentFailure stopped() { return unexpectedFailure("stopped"); }

// False once the RTF is larger than any document shown: a character takes up to
// eight bytes of it.
bool appendAsRtf(std::string& rtf, const QString& text) {
  for (const QChar unit : text) {
    // Tested before each unit, so a huge text stops early. On false the RTF is left half written,
    // and plainTextAsRtf discards it.
    if (rtf.size() > kLargestDocumentBytes) return false;
    const char16_t c = unit.unicode();
    if (c == u'\n') {
      rtf += "\\par ";
    } else if (c == u'\r') {
      // A CR LF pair thus gives one "\par", from its LF.
      continue;
    } else if (c == u'\\' || c == u'{' || c == u'}') {
      rtf += '\\';
      rtf += static_cast<char>(c);
    } else if (c == u'\t') {
      rtf += "\\tab ";
    } else if (c < 0x80) {
      rtf += static_cast<char>(c);
    } else {
      // Signed 16-bit, one unit at a time: surrogate pairs travel as two.
      rtf += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + " ";
    }
  }
  return true;
}

}  // namespace

// The file is opened when load runs, not here, so the path is captured by copy. What load throws
// becomes the not-found failure in prepareDocument.
DocumentSource fileDocumentSource(const QString& path) {
  return {[path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
            // One byte past the largest document is enough for the preflight to refuse it.
            const QByteArray bytes = file.size() > static_cast<qint64>(kLargestDocumentBytes)
                                         ? file.read(static_cast<qint64>(kLargestDocumentBytes) + 1)
                                         : file.readAll();
            // A read that fails part way can still return bytes, so the error is checked before
            // they are used.
            if (file.error() != QFile::NoError) throw std::runtime_error(file.errorString().toStdString());
            return bytes.toStdString();
          },
          QFileInfo(path).fileName().toStdString()};
}

// The closure owns the bytes and returns a copy on each call, so loading leaves the source intact.
DocumentSource bytesDocumentSource(std::string bytes, std::string name) {
  return {[bytes = std::move(bytes)] { return bytes; }, std::move(name)};
}

std::optional<std::string> plainTextAsRtf(std::string_view utf8) {
  std::string rtf = "{\\rtf1\\ansi\\uc0 ";
  // Decoded a piece at a time, each ending where a character begins: the whole
  // text as UTF-16 would be twice its size again.
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = std::min(at + kPiece, utf8.size());
    // If a four-byte character starts at 65534, the cut at 65536 lands on its third byte and moves
    // back two, leaving the whole character to the next piece. Keeping end above at + 1 makes each
    // piece at least one byte long, so malformed text cannot stall the loop.
    for (int back = 0; back < 3 && end < utf8.size() && end > at + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80; ++back) --end;
    if (!appendAsRtf(rtf, QString::fromUtf8(utf8.data() + at, static_cast<qsizetype>(end - at)))) return std::nullopt;
    at = end;
  }
  return rtf + "}";
}

Preparation prepareDocument(const DocumentSource& source, const std::filesystem::path& assets,
                            const std::function<std::filesystem::path()>& workspaceRoot, std::stop_token stop) {
  std::string bytes;
  std::string name = source.name;
  try {
    bytes = source.load();
  } catch (const std::exception& error) {
    return notFoundFailure(error.what());
  }
  if (stop.stop_requested()) return stopped();
  if (isPlainTextName(name) && !bytes.empty()) {
    std::optional<std::string> rtf = plainTextAsRtf(bytes);
    if (!rtf) return tooLargeFailure();
    bytes = std::move(*rtf);
    // The preflight reads the extension, so the name has to change along with the bytes.
    name = "text.rtf";
  }
  const PreflightOutcome outcome = inspectDocument(bytes, name);
  if (const auto* failure = std::get_if<DocumentFailure>(&outcome)) return *failure;
  PreparedDocument prepared;
  prepared.format = std::get<PreflightReport>(outcome).format;
  if (prepared.format == DocumentFormat::pdf) return prepared;
  if (!workspaceSupports(prepared.format)) return unsupportedFormatFailure();
  try {
    // Read once, for the page and the text fallback alike.
    const PageText page = pageTextOf(prepared.format, bytes);
    if (stop.stop_requested()) return stopped();
    // Has to come before the build, which takes the bytes over by move.
    prepared.plainText = plainTextOf(prepared.format, bytes, page);
    prepared.workspace = WorkspaceBuilder(assets, workspaceRoot()).build(std::move(bytes), prepared.format, page);
  } catch (const PageTooLarge&) {
    // Handled apart from other exceptions so that the user is told about the size and not of an
    // unexpected failure.
    return tooLargeFailure();
  } catch (const std::exception& error) {
    return unexpectedFailure(error.what());
  }
  return prepared;
}

}  // namespace voma
