#pragma once
// The labels of the file dialog Qt draws itself where the system has none. The
// toolkit's installed translations leave them in English, so a Russian or Chinese
// window showed "File name" and "Filter" beside its own language's buttons.
#include <QString>
#include <QTranslator>
#include <utility>

namespace voma {

class DialogTexts : public QTranslator {
 public:
  // language: "ru" or "zh"; any other leaves the labels as they are.
  explicit DialogTexts(QString language) : language_(std::move(language)) {}

  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;

 private:
  QString language_;
};

}  // namespace voma
