/*
 * Keeps the latest transfer figures and calls the listener after each stored change, so the
 * listener reads values that are already updated. A set uploadBookId_ is what marks an upload as
 * armed. Record counts are dropped silently while none is armed, and so are stage and file notes
 * that name another book. The prepare, pull and verify pairs and the finished notice are stored
 * without that test.
 */
#include "state/transfer/transfer_progress.h"

namespace voma {

void TransferProgress::noteBookWork(std::optional<BookWorkStage> stage, std::optional<std::int64_t> done,
                                    std::int64_t total) {
  workStage_ = stage;
  // The pair needs both a stage and a done count: saving with 4 and 9 gives {4, 9}, while saving
  // alone gives none.
  workProgress_ = stage && done ? std::optional<ProgressPair>(ProgressPair{*done, total}) : std::nullopt;
  notify();
}

void TransferProgress::armUpload(const std::string& bookId) {
  uploadBookId_ = bookId;
  uploadStage_ = BookUploadStage::records;
  filesDone_ = 0;
  fileTotal_ = 0;
  // Done starts at 0 while the total stays empty, so a reader can tell "nothing sent yet" from "no
  // upload", where both are empty.
  recordsDone_ = 0;
  recordsTotal_.reset();
  verify_.reset();
  prepare_.reset();
  pull_.reset();
  notify();
}

void TransferProgress::endUpload() {
  if (!uploadBookId_) return;
  uploadBookId_.reset();
  recordsDone_.reset();
  recordsTotal_.reset();
  verify_.reset();
  prepare_.reset();
  pull_.reset();
  notify();
}

void TransferProgress::retargetUpload(const std::string& bookId) {
  if (!uploadBookId_) return;
  uploadBookId_ = bookId;
  notify();
}

void TransferProgress::noteUploadStage(const std::string& bookId, BookUploadStage stage) {
  if (!uploading(bookId)) return;
  uploadStage_ = stage;
  notify();
}

void TransferProgress::noteUploadRecords(std::int64_t sent, std::int64_t total) {
  if (!uploadBookId_) return;
  // The test for a total below 1 keeps 0 of 0 at records; comparing the counts alone would call it
  // confirming.
  uploadStage_ = total < 1 || sent < total ? BookUploadStage::records : BookUploadStage::confirming;
  recordsDone_ = sent;
  recordsTotal_ = total > 0 ? std::optional<std::int64_t>(total) : std::nullopt;
  notify();
}

void TransferProgress::noteUploadFiles(const std::string& bookId, std::int64_t done, std::int64_t total) {
  if (!uploading(bookId)) return;
  fileTotal_ = total;
  filesDone_ = done;
  uploadStage_ = BookUploadStage::attachments;
  notify();
}

void TransferProgress::countUploadedFile(const std::string& bookId) {
  if (!uploading(bookId)) return;
  // Raises the count that noteUploadFiles set and leaves the stage and the total as they are.
  ++filesDone_;
  notify();
}

void TransferProgress::setUploadPrepare(std::optional<ProgressPair> pair) {
  prepare_ = pair;
  notify();
}

void TransferProgress::setUploadPull(std::optional<ProgressPair> pair) {
  pull_ = pair;
  notify();
}

void TransferProgress::setUploadVerify(std::optional<ProgressPair> pair) {
  verify_ = pair;
  notify();
}

void TransferProgress::noteUploadDone(std::string bookName, std::optional<std::string> cloudLabel) {
  doneName_ = std::move(bookName);
  doneCloud_ = std::move(cloudLabel);
  notify();
}

void TransferProgress::dismissUploadDone() {
  doneName_.reset();
  doneCloud_.reset();
  notify();
}

}  // namespace voma
