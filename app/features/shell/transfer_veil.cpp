/*
 * Turns a snapshot of transfer counters into what the veil displays. transferVeilView settles the
 * label, the progress pair, the percentage text and the key in separate chains of tests, each with
 * its own order of priority, so one input can decide the label while another decides the progress.
 * The label falls through to transferStatusText and from there to the text of the upload stage.
 * recordPercent is shared by the label, the progress and the percentage text, which keeps them in
 * agreement about whether a record percentage exists. Nothing is stored between calls.
 */
#include "features/shell/transfer_veil.h"

#include <algorithm>

#include "l10n/app_localizations.h"

namespace voma {
namespace {

// Gives a pair only when a book is uploading and both counts are known. A total below 1 counts as
// unknown, which also keeps the division in recordPercent away from zero.
std::optional<ProgressPair> recordPair(const TransferVeilInputs& in) {
  if (!in.uploading || !in.recordsDone || !in.recordsTotal || *in.recordsTotal < 1) return std::nullopt;
  return ProgressPair{*in.recordsDone, *in.recordsTotal};
}

// The cloud check wins when both are set, in the same order as the label and the key use.
std::optional<ProgressPair> phasePair(const TransferVeilInputs& in) { return in.cloudCheck ? in.cloudCheck : in.prepare; }

// These strings become the view's key, so two stages must not share one: a changed key is what
// marks a new phase.
QString stageName(BookUploadStage stage) {
  switch (stage) {
    case BookUploadStage::records: return QStringLiteral("records");
    case BookUploadStage::confirming: return QStringLiteral("confirming");
    case BookUploadStage::verifying: return QStringLiteral("verifying");
    case BookUploadStage::attachments: return QStringLiteral("attachments");
    case BookUploadStage::permissions: return QStringLiteral("permissions");
    case BookUploadStage::finalizing: return QStringLiteral("finalizing");
  }
  return {};
}

QString resumingText(const AppLocalizations& t) {
  return t.pick(QStringLiteral("Resuming the previous ledger task…"), QStringLiteral("Возобновляем предыдущую задачу книги…"),
                QStringLiteral("正在恢复上次账本任务，请稍候"));
}

QString confirmingText(const AppLocalizations& t) {
  return t.pick(QStringLiteral("Confirming ledger data…"), QStringLiteral("Подтверждаем данные книги…"),
                QStringLiteral("正在确认账本数据，请稍候"));
}

QString finalizingText(const AppLocalizations& t) {
  return t.pick(QStringLiteral("Finalizing documents and saving sync status…"),
                QStringLiteral("Завершаем обработку документов и сохраняем состояние синхронизации…"),
                QStringLiteral("正在整理单据并保存同步状态，请稍候"));
}

QString uploadStageText(const TransferVeilInputs& in, const AppLocalizations& t) {
  switch (in.uploadStage) {
    case BookUploadStage::records: {
      const std::optional<int> percent = recordPercent(in);
      // Without a usable total there is no percentage to print, so the text says that the task is
      // being resumed.
      return percent ? t.uploadBookProgress(*percent) : resumingText(t);
    }
    case BookUploadStage::confirming: return confirmingText(t);
    case BookUploadStage::verifying:
      return t.pick(QStringLiteral("Verifying local records"), QStringLiteral("Проверка локальных записей"),
                    QStringLiteral("正在校验本地记录"));
    case BookUploadStage::attachments: {
      // Filled from the raw counts, so 6 of 10 gives "6/10", and counts not yet set give "0/0".
      const QString counts = QStringLiteral("%1/%2").arg(in.filesDone).arg(in.fileTotal);
      return t.pick(QStringLiteral("Uploading attachments "), QStringLiteral("Загружаем вложения "),
                    QStringLiteral("正在上传附件 ")) +
             counts;
    }
    case BookUploadStage::permissions:
      return t.pick(QStringLiteral("Synchronizing member permissions…"), QStringLiteral("Синхронизируем права участников…"),
                    QStringLiteral("正在同步成员权限，请稍候"));
    case BookUploadStage::finalizing: return finalizingText(t);
  }
  // Reached only by a value outside the enum, since each stage returns above.
  return resumingText(t);
}

}  // namespace

// Leaving, another stage or an unusable pair each rule the percentage out, even when the counts
// themselves are filled in.
std::optional<int> recordPercent(const TransferVeilInputs& in) {
  const std::optional<ProgressPair> pair = recordPair(in);
  if (!in.transferRunning || in.leaving || in.uploadStage != BookUploadStage::records || !pair) return std::nullopt;
  // Multiplying before dividing keeps the whole percent: 999 of 1000 gives 99900 / 1000 = 99,
  // where dividing first would give 0.
  const std::int64_t percent = pair->done * 100 / pair->total;
  // The cap of 99 also covers a finished count, so 3 of 3 reads 99 while the stage is still
  // records.
  return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 99));
}

QString transferStatusText(const TransferVeilInputs& in, const AppLocalizations& t) {
  if (!in.transferRunning) return resumingText(t);
  // Leaving is tested before the upload stage, because the stage has a value, records by default,
  // even when no upload runs.
  if (in.leaving) {
    return t.pick(QStringLiteral("Resuming the switch to the local ledger…"),
                  QStringLiteral("Возобновляем переход к локальной книге…"),
                  QStringLiteral("正在恢复退出并整理本地账本，请稍候"));
  }
  return uploadStageText(in, t);
}

QString bookWorkLabel(BookWorkStage stage, const AppLocalizations& t) {
  switch (stage) {
    case BookWorkStage::checkingAttachments:
      return t.pick(QStringLiteral("Checking attachments on this device…"), QStringLiteral("Проверяем вложения на устройстве…"),
                    QStringLiteral("正在检查本机附件，请稍候"));
    case BookWorkStage::releasing:
      return t.pick(QStringLiteral("Organizing the ledger and leaving the cloud."),
                    QStringLiteral("Подготовка книги и выход из облака."), QStringLiteral("正在整理账本 并退出云端。"));
    case BookWorkStage::saving: return confirmingText(t);
    case BookWorkStage::finishing: return finalizingText(t);
  }
  return {};
}

TransferVeilView transferVeilView(const TransferVeilInputs& in, const AppLocalizations& t) {
  TransferVeilView view;
  const std::optional<ProgressPair> phase = phasePair(in);
  const std::optional<int> percent = recordPercent(in);
  // The work stage comes first for the label, ahead of a cloud check or preparation that may also
  // be set.
  if (in.workStage) {
    view.label = bookWorkLabel(*in.workStage, t);
  } else if (in.cloudCheck) {
    view.label = t.pick(QStringLiteral("Checking cloud records"), QStringLiteral("Проверка записей в облаке"),
                        QStringLiteral("正在核对云端记录"));
  } else if (in.prepare) {
    view.label = t.pick(QStringLiteral("Preparing to upload this ledger…"), QStringLiteral("Подготавливаем загрузку книги…"),
                        QStringLiteral("正在准备上传账本，请稍候"));
  } else {
    view.label = transferStatusText(in, t);
  }

  // The order matters here: the pair of the work in hand, then the cloud check or preparation,
  // then opening, and only then the counts of the upload stage.
  if (in.workProgress) {
    view.progress = in.workProgress;
  } else if (phase) {
    view.progress = phase;
  } else if (in.opening && (!in.transferRunning || in.leaving)) {
    // An opening pair is shown when nothing is transferred or when leaving. During a plain upload
    // it is passed over, so 2/8 does not hide attachments at 6/10.
    view.progress = in.opening;
  } else if (in.uploadStage == BookUploadStage::verifying) {
    // This may be empty, in which case the verifying stage shows no progress.
    view.progress = in.verify;
  } else if (in.uploadStage == BookUploadStage::attachments) {
    view.progress = ProgressPair{in.filesDone, in.fileTotal};
  } else if (percent) {
    view.progress = recordPair(in);
  }

  // An empty work stage compares unequal to saving, so no separate test for a value is needed.
  if (in.workStage == BookWorkStage::saving) {
    view.percentText = VeilPercentText::switchLocal;
  } else if (in.cloudCheck && in.cloudCheck->total >= 1) {
    // A cloud check with a total of 0 fails this test, and the next one as well because phase is
    // set, so the percentage text stays none.
    view.percentText = VeilPercentText::cloudCheck;
  } else if (!phase && percent) {
    view.percentText = VeilPercentText::uploadBook;
  }

  // The work stage has no key of its own: during such work the key follows the cloud check, the
  // preparation or the upload stage.
  view.key = in.cloudCheck ? QStringLiteral("pull") : in.prepare ? QStringLiteral("prepare") : stageName(in.uploadStage);
  return view;
}

}  // namespace voma
