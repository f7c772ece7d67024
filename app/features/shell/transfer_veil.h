#pragma once
// What the transfer-recovery veil shows while a transfer runs: its label, the
// progress pair, which percentage text (if any) replaces the label, and a key that
// names the phase so that a new phase starts its progress from zero.
#include <QString>
#include <optional>

#include "state/transfer/transfer_progress.h"

namespace voma {

struct AppLocalizations;

struct TransferVeilInputs {
  bool transferRunning = false;  // an upload or a leave transfer runs
  bool leaving = false;
  std::optional<BookWorkStage> workStage;
  std::optional<ProgressPair> workProgress;
  bool uploading = false;  // a book is being uploaded
  BookUploadStage uploadStage = BookUploadStage::records;
  std::optional<std::int64_t> recordsDone;
  std::optional<std::int64_t> recordsTotal;
  std::optional<ProgressPair> cloudCheck;  // the pull before the push
  std::optional<ProgressPair> prepare;
  std::optional<ProgressPair> verify;
  std::int64_t filesDone = 0;
  std::int64_t fileTotal = 0;
  std::optional<ProgressPair> opening;
};

enum class VeilPercentText { none, switchLocal, cloudCheck, uploadBook };

struct TransferVeilView {
  QString label;
  std::optional<ProgressPair> progress;
  VeilPercentText percentText = VeilPercentText::none;
  QString key;
};

// The whole percentage of the records sent, below 100 while the upload runs; none
// unless an upload is at its records stage with a known total.
std::optional<int> recordPercent(const TransferVeilInputs& in);
QString transferStatusText(const TransferVeilInputs& in, const AppLocalizations& texts);
QString bookWorkLabel(BookWorkStage stage, const AppLocalizations& texts);
TransferVeilView transferVeilView(const TransferVeilInputs& in, const AppLocalizations& texts);

}  // namespace voma
