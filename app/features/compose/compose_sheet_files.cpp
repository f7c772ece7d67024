// The entry sheet's attachments picked in the file dialog.
#include <QDebug>
#include <QFileInfo>

#include "domain/attach/attach_kind.h"
#include "features/compose/attach_adding.h"
#include "features/compose/compose_sheet.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/owned_task.h"

namespace voma {

// Takes files picked in the dialog into files_ and gives the list to the view. addFiles filters
// the picks by kind, then an owned coroutine runs addAttachCandidates, with the fitting done on
// filePool_, and puts the resulting list in place as a whole. addingFiles_ covers that span and is
// shared with attachSeedFile, so a second pick is ignored meanwhile. Nothing is uploaded here:
// filesForSave does that on saving.
void ComposeSheet::addFiles(const QList<QUrl>& urls) {
  if (addingFiles_) return;
  // A full list is refused before any file is looked at; a pick that overruns the limit partway is
  // reported later through AttachNotice::full.
  if (files_.size() >= static_cast<std::size_t>(kAttachMaxFiles)) {
    failure(texts().pick("Up to 9", "Не больше 9", "最多 9 个"));
    return;
  }
  std::vector<AttachCandidate> candidates;
  for (const QUrl& url : urls) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QFileInfo info(path);
    // Whatever the dialog let through, only the kinds we accept are taken.
    if (!mayOpenExternally(info.fileName().toStdString())) continue;
    candidates.push_back({info.fileName(), path, info.size()});
  }
  if (candidates.empty()) {
    failure(texts().pick("Only images, PDF, Word, spreadsheets, and text", "Только изображения, PDF, Word, таблицы и текст",
                         "仅支持图片、PDF、Word、表格和文本"));
    return;
  }
  addingFiles_ = true;
  emit changed();
  const LifeWatch watch = lifetime_.watch();
  startOwned(watch, [this, watch, candidates = std::move(candidates)]() -> QCoro::Task<> {
    std::optional<AttachAddResult> added;
    // A read error is caught here so that the code below still clears addingFiles_; if it escaped,
    // the flag would stay set and later picks would be ignored.
    try {
      const AttachFitter fit = [this](AttachCandidate candidate) { return fitPickedFile(filePool_.pool(), candidate); };
      // Built apart from the co_await: GCC 12 destroys the temporaries of an awaited
      // call twice, and the lifetime watch inside this function object with them.
      QCoro::Task<AttachAddResult> adding = addAttachCandidates(files_, candidates, fit, [watch] { return watch.alive(); });
      added = co_await std::move(adding);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma compose: a picked file could not be read:" << e.what();
    }
    // Nothing of the sheet may be touched after the wait until this has passed.
    watch.check();
    addingFiles_ = false;
    if (!added) {
      failure(texts().pick("Can't open this file", "Не удаётся открыть файл", "无法打开此文件"));
      emit changed();
      co_return;
    }
    files_ = std::move(added->files);
    // Appended, not assigned, so copies made for earlier picks stay on record.
    fitCopies_.insert(fitCopies_.end(), added->fitCopies.begin(), added->fitCopies.end());
    if (added->notice == AttachNotice::tooLarge) failure(texts().pick("File is too large", "Файл слишком большой", "文件过大"));
    if (added->notice == AttachNotice::empty) failure(texts().pick("File is empty", "Файл пуст", "文件为空"));
    if (added->notice == AttachNotice::full) failure(texts().pick("Up to 9", "Не больше 9", "最多 9 个"));
    emit changed();
  });
}

// The view tells files apart by these fields: one not yet stored has an empty id and a local path.
QVariantList ComposeSheet::attachmentList() const {
  QVariantList list;
  for (const ComposeFile& file : files_) {
    list.append(QVariantMap{{"id", QString::fromStdString(file.fileId)},
                            {"name", QString::fromStdString(file.name)},
                            {"mime", QString::fromStdString(file.mime)},
                            {"size", QVariant::fromValue(static_cast<qint64>(file.size))},
                            {"path", QString::fromStdString(file.localPath)}});
  }
  return list;
}

QString ComposeSheet::attachmentBookId() const {
  return state_ ? QString::fromStdString(state_->currentBookId) : QString();
}

}  // namespace voma
