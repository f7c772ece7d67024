#pragma once
// The export's own texts. They follow the locale name of the active texts:
// Chinese for "zh…", Russian for "ru…", else English.
#include <QString>

namespace voma {

struct ExportLabels {
  QString exportAttachments;
  QString exportAttachmentsHint;
  QString exportPreparingRows;
  QString exportPreparingFiles;
  QString exportDownloadingFiles;
  QString exportGenerating;
  QString exportGenerated;
  QString exportAttachmentColumn;
  QString exportConfirm;
  QString exportLargeFileText;        // "%1" is the size text
  QString exportFileUnavailableText;  // "%1" is the file's name

  QString exportLargeFile(const QString& size) const { return exportLargeFileText.arg(size); }
  QString exportFileUnavailable(const QString& name) const { return exportFileUnavailableText.arg(name); }
};

const ExportLabels& exportLabelsFor(const QString& localeName);

}  // namespace voma
