// Record text (names, notes, titles, server words) must never turn into markup.
// Every text element of every screen says how its text is read: plain, or rich
// only where the file escapes what it puts in; and no screen makes a tooltip of
// its own whose text could be read as markup.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace voma {
namespace {

struct QmlFile {
  QString path;
  QString source;
};

std::vector<QmlFile> screenSources() {
  std::vector<QmlFile> files;
  QDirIterator it(QStringLiteral(":/Voma"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) files.push_back({file.fileName(), QString::fromUtf8(file.readAll())});
  }
  return files;
}

// The properties set directly in the block that opens at `open` (nested blocks left out).
QString ownLines(const QString& source, qsizetype open) {
  QString own;
  int depth = 0;
  for (qsizetype i = open; i < source.size(); ++i) {
    const QChar c = source[i];
    if (c == '{') ++depth;
    if (depth == 1 || (depth == 2 && c == '{')) own += c;
    if (c == '}' && --depth == 0) break;
  }
  return own;
}

// Each text element without a plain format: "file:line element".
QStringList notPlain(const QmlFile& file) {
  static const QRegularExpression element(QStringLiteral(R"((?:^|[\s:])(Text|Label|TextEdit|TextArea)\s*\{)"));
  static const QRegularExpression plain(QStringLiteral(R"(\btextFormat\s*:\s*\w+\.PlainText\b)"));
  static const QRegularExpression format(QStringLiteral(R"(\btextFormat\s*:)"));
  const bool escapes = file.source.contains(QStringLiteral("&lt;"));
  QStringList found;
  for (auto match = element.globalMatch(file.source); match.hasNext();) {
    const QRegularExpressionMatch m = match.next();
    const QString own = ownLines(file.source, m.capturedEnd() - 1);
    const bool ok = own.contains(plain) || (own.contains(format) && escapes);
    if (!ok) {
      const int line = static_cast<int>(file.source.left(m.capturedStart(1)).count('\n')) + 1;
      found << QStringLiteral("%1:%2 %3").arg(file.path).arg(line).arg(m.captured(1));
    }
  }
  return found;
}

TEST(QmlPlainText, ScreensAreFound) { EXPECT_GT(screenSources().size(), 50u); }

TEST(QmlPlainText, EveryTextElementReadsItsTextAsPlainText) {
  QStringList found;
  for (const QmlFile& file : screenSources()) found << notPlain(file);
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST(QmlPlainText, TheCheckCatchesATextWithoutAFormat) {
  const QmlFile sample{QStringLiteral("sample.qml"), QStringLiteral(
      "Item {\n  Text { text: name; Text { textFormat: Text.PlainText } }\n"
      "  Label { textFormat: Text.PlainText; text: name }\n"
      "  delegate: Text {\n    text: name\n  }\n  TextField { text: name }\n}\n")};
  EXPECT_EQ(notPlain(sample), QStringList({QStringLiteral("sample.qml:2 Text"), QStringLiteral("sample.qml:4 Text")}));
}

// Every tooltip is the kit's plain one: a tooltip element of a page's own could
// read a name as markup or be drawn in the toolkit's colours.
TEST(QmlPlainText, NoScreenMakesATooltipOfItsOwn) {
  static const QRegularExpression tooltip(QStringLiteral(R"((?:^|[\s:])ToolTip\s*\{)"));
  QStringList found;
  for (const QmlFile& file : screenSources()) {
    if (file.path.endsWith(QStringLiteral("/VomaToolTip.qml"))) continue;
    if (file.source.contains(tooltip)) found << file.path;
  }
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// The files that show a tooltip through the attached one ("ToolTip.text: …",
// "ToolTip.show(…)"): it is shared by the whole program and drawn by the toolkit,
// not by the kit.
QStringList attachedToolTips(const QmlFile& file) {
  static const QRegularExpression attached(QStringLiteral(R"(\bToolTip\s*\.\s*(text|visible|show|delay|timeout)\b)"));
  QStringList found;
  for (auto match = attached.globalMatch(file.source); match.hasNext();) {
    const QRegularExpressionMatch m = match.next();
    const int line = static_cast<int>(file.source.left(m.capturedStart()).count('\n')) + 1;
    found << QStringLiteral("%1:%2 ToolTip.%3").arg(file.path).arg(line).arg(m.captured(1));
  }
  return found;
}

TEST(QmlPlainText, NoScreenUsesTheAttachedTooltip) {
  QStringList found;
  for (const QmlFile& file : screenSources()) found << attachedToolTips(file);
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST(QmlPlainText, TheTooltipCheckCatchesTheAttachedOne) {
  const QmlFile sample{QStringLiteral("sample.qml"), QStringLiteral(
      "Item {\n  VomaToolTip { text: name }\n  ToolTip.visible: hover.hovered\n"
      "  ToolTip.text: name\n  onClicked: ToolTip.show(name)\n}\n")};
  EXPECT_EQ(attachedToolTips(sample),
            QStringList({QStringLiteral("sample.qml:3 ToolTip.visible"), QStringLiteral("sample.qml:4 ToolTip.text"),
                         QStringLiteral("sample.qml:5 ToolTip.show")}));
}

}  // namespace
}  // namespace voma
