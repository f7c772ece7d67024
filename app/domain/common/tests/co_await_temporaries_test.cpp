// GCC 12 mishandles a lambda that is a temporary of an awaited expression: the
// closure is destroyed twice, once at a wrong address, so whatever it captured by
// value (a lifetime watch, a string, a shared pointer) is freed under its owner.
// Such a lambda is named, or its call built as a task, before the co_await. This
// check reads the program's sources and names every awaited expression that
// still holds a lambda capturing anything but references.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace voma {
namespace {

// The source without its comments, with its line breaks kept.
QString withoutComments(const QString& source) {
  static const QRegularExpression comments(QStringLiteral(R"(//[^\n]*|/\*[\s\S]*?\*/)"));
  QString out = source;
  for (auto match = comments.globalMatch(source); match.hasNext();) {
    const auto m = match.next();
    QString blank = m.captured();
    for (QChar& c : blank) {
      if (c != QLatin1Char('\n')) c = QLatin1Char(' ');
    }
    out.replace(m.capturedStart(), m.capturedLength(), blank);
  }
  return out;
}

// From `from` to the ';' that ends the statement, past any braces opened on the way.
QString statementFrom(const QString& source, qsizetype from) {
  int depth = 0;
  for (qsizetype i = from; i < source.size(); ++i) {
    const QChar c = source[i];
    if (c == QLatin1Char('{')) ++depth;
    if (c == QLatin1Char('}')) --depth;
    if ((c == QLatin1Char(';') && depth <= 0) || depth < 0) return source.mid(from, i - from);
  }
  return source.mid(from);
}

// A capture list with anything but references: "[watch]", "[x = y]", "[=]", "[*this]".
bool capturesByValue(const QString& captures) {
  for (QString item : captures.split(QLatin1Char(','))) {
    item = item.trimmed();
    if (item.isEmpty() || item.startsWith(QLatin1Char('&')) || item == QLatin1String("this")) continue;
    return true;
  }
  return false;
}

QStringList awaitedLambdas(const QString& path, const QString& source) {
  static const QRegularExpression await(QStringLiteral(R"(\bco_await\b)"));
  static const QRegularExpression lambda(QStringLiteral(R"(\[([^\[\]]*)\]\s*(\([^()]*\))?\s*(mutable\s*)?(->\s*[\w:<>, ]+)?\s*\{)"));
  QStringList found;
  for (auto match = await.globalMatch(source); match.hasNext();) {
    const auto m = match.next();
    const QString statement = statementFrom(source, m.capturedEnd());
    for (auto inner = lambda.globalMatch(statement); inner.hasNext();) {
      if (!capturesByValue(inner.next().captured(1))) continue;
      found << QStringLiteral("%1:%2").arg(path).arg(source.left(m.capturedStart()).count(QLatin1Char('\n')) + 1);
      break;
    }
  }
  return found;
}

TEST(CoAwaitTemporaries, NoAwaitedExpressionHoldsALambdaCapturingByValue) {
  QStringList found;
  int files = 0;
  QDirIterator it(QStringLiteral(VOMA_SOURCE_ROOT), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.fileName().endsWith(QLatin1String("/co_await_temporaries_test.cpp"))) continue;  // its own samples
    if (!file.open(QIODevice::ReadOnly)) continue;
    ++files;
    found << awaitedLambdas(file.fileName(), withoutComments(QString::fromUtf8(file.readAll())));
  }
  EXPECT_GT(files, 100) << "the sources were not found under " << VOMA_SOURCE_ROOT;
  EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// The check itself: a by-value capture inside the awaited call is found; a named
// task, reference captures and a lambda in a comment are not.
TEST(CoAwaitTemporaries, TheCheckFindsWhatItLooksFor) {
  const QString source = QStringLiteral(
      "void a() { co_await run(x, [watch] { return watch.alive(); }); }\n"
      "void b() { auto t = run(x, [watch] { return 1; });\n co_await std::move(t); }\n"
      "void c() { co_await run([&list](int i) { list.push_back(i); }, [this] { go(); }); }\n"
      "void d() { // co_await run([watch] { });\n co_await done(keys[id]); }\n"
      "void e() { co_await runOnPool(pool, [path = file.path()]() -> Bytes { return read(path); }); }\n");
  EXPECT_EQ(awaitedLambdas(QStringLiteral("s.cpp"), withoutComments(source)),
            (QStringList{QStringLiteral("s.cpp:1"), QStringLiteral("s.cpp:7")}));
}

}  // namespace
}  // namespace voma
