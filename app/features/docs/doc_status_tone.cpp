/*
 * Lets QML ask for a document's status label and colours with the status word it already has. Each
 * status call turns the word into the enum and passes it to the shared label and tone helpers; the
 * amount colour goes by the kind's word directly.
 */
#include "features/docs/doc_status_tone.h"

#include <algorithm>

#include "features/docs/doc_labels.h"
#include "widgets/amount_colors.h"

namespace voma {
namespace {

// The position in kBookDocStatusNames is the enum's value, so both must keep the same order. An
// unknown or empty word counts as pending.
BookDocStatus statusOf(const QString& word) {
  const std::string name = word.toStdString();
  const auto found = std::find(kBookDocStatusNames.begin(), kBookDocStatusNames.end(), name);
  if (found == kBookDocStatusNames.end()) return BookDocStatus::pending;
  return static_cast<BookDocStatus>(found - kBookDocStatusNames.begin());
}

}  // namespace

QString DocStatusTone::label(const QString& status, const QString& localeName) {
  return docStatusLabel(lookupAppLocalizations(localeName), statusOf(status));
}

QColor DocStatusTone::background(const QString& status, bool dark) {
  return QColor::fromRgba(docStatusTone(statusOf(status), dark).background);
}

QColor DocStatusTone::foreground(const QString& status, bool dark) {
  return QColor::fromRgba(docStatusTone(statusOf(status), dark).foreground);
}

QColor DocStatusTone::amountColor(const QString& kind, bool dark) {
  return QColor::fromRgba(docAmountColor(kind.toStdString(), dark));
}

}  // namespace voma
