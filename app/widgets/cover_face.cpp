/*
 * Supplies the two things a cover tile can show: a text's first grapheme, found with ICU, and a
 * file URL that changes with the file's modification time.
 */
#include "widgets/cover_face.h"

#include <QFileInfo>
#include <QUrl>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace voma {

QString firstGrapheme(const QString& text) {
  if (text.isEmpty()) return {};
  const icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> graphemes(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without ICU's rules a surrogate pair is still kept whole.
  if (U_FAILURE(status)) return text.left(text.at(0).isHighSurrogate() ? 2 : 1);
  graphemes->setText(unicode);
  // The boundary is counted in UTF-16 units, as QString counts, so it serves directly as a length.
  const int32_t end = graphemes->following(0);
  return text.left(end == icu::BreakIterator::DONE ? text.size() : end);
}

QString coverSource(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo file(path);
  if (!file.isFile() || !file.isReadable() || file.size() == 0) return {};
  QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
  url.setFragment(QString::number(file.lastModified().toMSecsSinceEpoch()));
  return url.toString();
}

}  // namespace voma
