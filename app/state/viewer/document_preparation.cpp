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
      if (tag.starts_with("</p") || tag.starts_with("<br")) text += QLatin1Char('\n');
      at = end == std::string_view::npos ? html.size() : end + 1;
    } else if (c == '&') {
      const std::size_t end = html.find(';', at);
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
      const std::string_view run = html.substr(at, end == std::string_view::npos ? html.size() - at : end - at);
      text += QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size()));
      at += run.size();
    }
  }
  return text.trimmed();
}

QString plainTextOf(const PreparedDocument& prepared) {
  const std::string& bytes = prepared.workspace->bytes;
  if (prepared.format == DocumentFormat::csv) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (prepared.format == DocumentFormat::xls) return QString::fromStdString(xlsPlainText(bytes)).trimmed();
  if (const std::string office = officeText(bytes, prepared.format); !office.empty()) return QString::fromStdString(office).trimmed();
  if (!isConvertedFormat(prepared.format)) return {};
  return htmlAsPlainText(convertedBody(prepared.format, bytes));
}

}  // namespace

DocumentSource fileDocumentSource(const QString& path) {
  return {[path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
            const QByteArray bytes = file.readAll();
            if (file.error() != QFile::NoError) throw std::runtime_error(file.errorString().toStdString());
            return bytes.toStdString();
          },
          QFileInfo(path).fileName().toStdString()};
}

DocumentSource bytesDocumentSource(std::string bytes, std::string name) {
  return {[bytes = std::move(bytes)] { return bytes; }, std::move(name)};
}

std::string plainTextAsRtf(std::string_view utf8) {
  std::string rtf = "{\\rtf1\\ansi\\uc0 ";
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  for (const QChar unit : text) {
    const char16_t c = unit.unicode();
    if (c == u'\n') {
      rtf += "\\par ";
    } else if (c == u'\r') {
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
  return rtf + "}";
}

Preparation prepareDocument(const DocumentSource& source, const std::filesystem::path& assets,
                            const std::function<std::filesystem::path()>& workspaceRoot) {
  std::string bytes;
  std::string name = source.name;
  try {
    bytes = source.load();
  } catch (const std::exception& error) {
    return notFoundFailure(error.what());
  }
  if (isPlainTextName(name) && !bytes.empty()) {
    bytes = plainTextAsRtf(bytes);
    name = "text.rtf";
  }
  const PreflightOutcome outcome = inspectDocument(bytes, name);
  if (const auto* failure = std::get_if<DocumentFailure>(&outcome)) return *failure;
  PreparedDocument prepared;
  prepared.format = std::get<PreflightReport>(outcome).format;
  if (prepared.format == DocumentFormat::pdf) return prepared;
  if (!workspaceSupports(prepared.format)) return unsupportedFormatFailure();
  try {
    prepared.workspace = WorkspaceBuilder(assets, workspaceRoot()).build(std::move(bytes), prepared.format);
    prepared.plainText = plainTextOf(prepared);
  } catch (const std::exception& error) {
    return unexpectedFailure(error.what());
  }
  return prepared;
}

}  // namespace voma
