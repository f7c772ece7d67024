#pragma once
// What a long book transfer is doing, for the pages to draw: the work on this
// device (checking attachments, rewriting rows, releasing, finishing), the upload
// of a book to a cloud with its stage and counts, and the name of a book whose
// upload just finished. Every change notifies through the given callback; a
// change that leaves everything as it was notifies too, except where noted.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace voma {

// In the order a transfer goes through them.
enum class BookWorkStage { checkingAttachments, saving, releasing, finishing };
enum class BookUploadStage { records, confirming, verifying, attachments, permissions, finalizing };

struct ProgressPair {
  std::int64_t done = 0;
  std::int64_t total = 0;
  bool operator==(const ProgressPair&) const = default;
};

class TransferProgress {
 public:
  explicit TransferProgress(std::function<void()> notify = {}) : notify_(std::move(notify)) {}

  // --- the work on this device ---------------------------------------------
  // None ends the work display; without a done count there is no progress pair.
  void noteBookWork(std::optional<BookWorkStage> stage, std::optional<std::int64_t> done = std::nullopt,
                    std::int64_t total = 0);
  const std::optional<BookWorkStage>& bookWorkStage() const { return workStage_; }
  const std::optional<ProgressPair>& bookWorkProgress() const { return workProgress_; }

  // --- the upload of a book to a cloud --------------------------------------
  // Brackets one publishing attempt: arming starts at the records stage with no
  // counts; ending keeps the stage and the file counts reached, and does nothing
  // (no notification) when no upload is armed.
  void armUpload(const std::string& bookId);
  void endUpload();
  // Only for the book being uploaded.
  void noteUploadStage(const std::string& bookId, BookUploadStage stage);
  // Records sent by the push: below the total (or with none) the stage is records,
  // else confirming.
  void noteUploadRecords(std::int64_t sent, std::int64_t total);
  void noteUploadFiles(const std::string& bookId, std::int64_t done, std::int64_t total);
  void countUploadedFile(const std::string& bookId);
  void setUploadPrepare(std::optional<ProgressPair> pair);
  void setUploadPull(std::optional<ProgressPair> pair);
  void setUploadVerify(std::optional<ProgressPair> pair);
  bool uploading(const std::string& bookId) const { return uploadBookId_ == bookId; }
  // The book being uploaded took a fresh id.
  void retargetUpload(const std::string& bookId);

  const std::optional<std::string>& uploadBookId() const { return uploadBookId_; }
  BookUploadStage uploadStage() const { return uploadStage_; }
  const std::optional<std::int64_t>& uploadRecordsDone() const { return recordsDone_; }
  const std::optional<std::int64_t>& uploadRecordsTotal() const { return recordsTotal_; }
  const std::optional<ProgressPair>& uploadPrepareProgress() const { return prepare_; }
  const std::optional<ProgressPair>& uploadPullProgress() const { return pull_; }
  const std::optional<ProgressPair>& uploadVerifyProgress() const { return verify_; }
  std::int64_t uploadFilesDone() const { return filesDone_; }
  std::int64_t uploadFileTotal() const { return fileTotal_; }

  // --- the finished upload's notice ------------------------------------------
  void noteUploadDone(std::string bookName, std::optional<std::string> cloudLabel);
  void dismissUploadDone();
  const std::optional<std::string>& uploadDoneName() const { return doneName_; }
  const std::optional<std::string>& uploadDoneCloud() const { return doneCloud_; }

 private:
  void notify() {
    if (notify_) notify_();
  }

  std::function<void()> notify_;
  std::optional<BookWorkStage> workStage_;
  std::optional<ProgressPair> workProgress_;
  std::optional<std::string> uploadBookId_;
  BookUploadStage uploadStage_ = BookUploadStage::records;
  std::optional<std::int64_t> recordsDone_;
  std::optional<std::int64_t> recordsTotal_;
  std::optional<ProgressPair> prepare_;
  std::optional<ProgressPair> pull_;
  std::optional<ProgressPair> verify_;
  std::int64_t filesDone_ = 0;
  std::int64_t fileTotal_ = 0;
  std::optional<std::string> doneName_;
  std::optional<std::string> doneCloud_;
};

}  // namespace voma
