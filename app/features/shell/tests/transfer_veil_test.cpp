// What the transfer veil shows for each phase of a transfer.
#include <gtest/gtest.h>

#include "features/shell/transfer_veil.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// The record and file counts keep their defaults, so a records upload made here has no known total
// until the test sets one.
TransferVeilInputs uploadAt(BookUploadStage stage) {
  TransferVeilInputs in;
  in.transferRunning = true;
  in.uploading = true;
  in.uploadStage = stage;
  return in;
}

TEST(TransferVeil, EachPhaseShowsItsLabelProgressAndPercentText) {
  const AppLocalizations& en = lookupAppLocalizations("en");
  TransferVeilInputs records = uploadAt(BookUploadStage::records);
  // 999 * 100 / 1000 is 99 in whole numbers, which gives the 99% in the expected label.
  records.recordsDone = 999;
  records.recordsTotal = 1000;
  // A done count without a total yields no percentage, so the label falls back to the resuming
  // text and there is no progress pair.
  TransferVeilInputs recordsUnknown = uploadAt(BookUploadStage::records);
  recordsUnknown.recordsDone = 0;
  TransferVeilInputs files = uploadAt(BookUploadStage::attachments);
  files.filesDone = 6;
  files.fileTotal = 10;
  TransferVeilInputs verifying = uploadAt(BookUploadStage::verifying);
  verifying.verify = ProgressPair{3, 7};
  // Copied from the records case, which alone would show 99%. The cloud check has to override its
  // label, progress, percentage text and key.
  TransferVeilInputs pulling = records;
  pulling.cloudCheck = ProgressPair{5, 50};
  // The record counts are still there, but a preparing phase suppresses their percentage, so the
  // expected text is none.
  TransferVeilInputs preparing = records;
  preparing.prepare = ProgressPair{1, 4};
  TransferVeilInputs leaving;
  leaving.transferRunning = true;
  leaving.leaving = true;
  // The label comes from this work stage, while the key still comes from the upload stage, whose
  // default is records.
  leaving.workStage = BookWorkStage::saving;
  leaving.workProgress = ProgressPair{40, 100};
  TransferVeilInputs leaveOpening;
  leaveOpening.transferRunning = true;
  leaveOpening.leaving = true;
  leaveOpening.opening = ProgressPair{2, 8};
  // The opening progress of 2/8 is ignored while an upload runs, so the attachment counts 6/10
  // remain.
  TransferVeilInputs uploadOpening = files;
  uploadOpening.opening = ProgressPair{2, 8};
  // With no transfer running, the opening pair is used as the progress, and the default upload
  // stage supplies the key.
  TransferVeilInputs idle;
  idle.opening = ProgressPair{1, 2};

  struct Case {
    const char* name;
    TransferVeilInputs in;
    QString label;
    std::optional<ProgressPair> progress;
    VeilPercentText percent;
    QString key;
  };
  const std::vector<Case> cases{
      {"records", records, "Uploading ledger records 99%", ProgressPair{999, 1000}, VeilPercentText::uploadBook,
       "records"},
      {"records, no total", recordsUnknown, "Resuming the previous ledger task…", std::nullopt, VeilPercentText::none,
       "records"},
      {"attachments", files, "Uploading attachments 6/10", ProgressPair{6, 10}, VeilPercentText::none, "attachments"},
      {"verifying", verifying, "Verifying local records", ProgressPair{3, 7}, VeilPercentText::none, "verifying"},
      {"cloud check", pulling, "Checking cloud records", ProgressPair{5, 50}, VeilPercentText::cloudCheck, "pull"},
      {"preparing", preparing, "Preparing to upload this ledger…", ProgressPair{1, 4}, VeilPercentText::none, "prepare"},
      {"leave saving", leaving, "Confirming ledger data…", ProgressPair{40, 100}, VeilPercentText::switchLocal,
       "records"},
      {"leave opening", leaveOpening, "Resuming the switch to the local ledger…", ProgressPair{2, 8},
       VeilPercentText::none, "records"},
      {"upload ignores opening", uploadOpening, "Uploading attachments 6/10", ProgressPair{6, 10},
       VeilPercentText::none, "attachments"},
      {"nothing running", idle, "Resuming the previous ledger task…", ProgressPair{1, 2}, VeilPercentText::none,
       "records"},
  };
  // The name is printed with each failed check, since all the cases run through this one loop.
  for (const Case& c : cases) {
    const TransferVeilView view = transferVeilView(c.in, en);
    EXPECT_EQ(view.label, c.label) << c.name;
    EXPECT_EQ(view.progress, c.progress) << c.name;
    EXPECT_EQ(view.percentText, c.percent) << c.name;
    EXPECT_EQ(view.key, c.key) << c.name;
  }
}

TEST(TransferVeil, TheRecordPercentageStaysBelowAHundredAndNeedsATotal) {
  struct Case {
    std::int64_t done, total;
    std::optional<int> percent;
  };
  // Division rounds down, so 2 of 3 gives 66 and not 67. Both 3 of 3 (100) and 5 of 3 (166) are
  // held at 99, and a total of 0 gives no percentage at all.
  const std::vector<Case> cases{{0, 3, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 99}, {5, 3, 99}, {1, 0, std::nullopt}};
  for (const Case& c : cases) {
    TransferVeilInputs in = uploadAt(BookUploadStage::records);
    in.recordsDone = c.done;
    in.recordsTotal = c.total;
    EXPECT_EQ(recordPercent(in), c.percent) << c.done << "/" << c.total;
  }
  // The counts 1 of 2 would give 50 in a plain upload. Leaving alone has to turn that into no
  // percentage.
  TransferVeilInputs leave = uploadAt(BookUploadStage::records);
  leave.leaving = true;
  leave.recordsDone = 1;
  leave.recordsTotal = 2;
  EXPECT_EQ(recordPercent(leave), std::nullopt);
}

TEST(TransferVeil, StagesSpeakEachLanguage) {
  TransferVeilInputs files = uploadAt(BookUploadStage::attachments);
  files.filesDone = 6;
  files.fileTotal = 10;
  // The counts are joined on after the translated words, so 6/10 reads the same in each language.
  EXPECT_EQ(transferStatusText(files, lookupAppLocalizations("ru")), "Загружаем вложения 6/10");
  EXPECT_EQ(transferStatusText(files, lookupAppLocalizations("zh")), "正在上传附件 6/10");
  EXPECT_EQ(bookWorkLabel(BookWorkStage::checkingAttachments, lookupAppLocalizations("zh")), "正在检查本机附件，请稍候");
  // This stage has a fixed sentence, so the inputs need no counts.
  EXPECT_EQ(transferStatusText(uploadAt(BookUploadStage::permissions), lookupAppLocalizations("ru")),
            "Синхронизируем права участников…");
}

}  // namespace
}  // namespace voma
