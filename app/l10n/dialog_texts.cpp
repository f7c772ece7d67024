/*
 * Answers Qt's translation lookups for two labels by matching context and English source text
 * exactly, then choosing by the language given at construction.
 */
#include "l10n/dialog_texts.h"

#include <cstring>

namespace voma {
namespace {

struct DialogText {
  const char* english;
  const char* ru;
  const char* zh;
};

// The file dialog's own labels, by the English text it asks for.
constexpr DialogText kFileDialogTexts[] = {
    {"File name", "Имя файла", "文件名"},
    {"Filter", "Тип файла", "文件类型"},
};

}  // namespace

QString DialogTexts::translate(const char* context, const char* sourceText, const char*, int) const {
  if (!context || !sourceText || std::strcmp(context, "FileDialog") != 0) return {};
  for (const DialogText& text : kFileDialogTexts) {
    if (std::strcmp(sourceText, text.english) != 0) continue;
    if (language_ == QLatin1String("ru")) return QString::fromUtf8(text.ru);
    if (language_ == QLatin1String("zh")) return QString::fromUtf8(text.zh);
  }
  // A null string tells Qt that this translator has no text, so the lookup moves on.
  return {};
}

}  // namespace voma
