/*
 * Passes the file steps a sync round asks for through RoundFileSteps on to one CloudFiles object
 * and hands back its tasks and results unchanged.
 */
#pragma once
// The round's steps with files, done by the state's attachment files and covers.
#include "state/sync/files/cloud_files.h"
#include "state/sync/round_file_steps.h"

namespace voma {

class StateRoundFiles : public RoundFileSteps {
 public:
  explicit StateRoundFiles(CloudFiles& files) : files_(files) {}

  QCoro::Task<bool> fetchWantedCover(std::string bookId) override { return files_.fetchWantedCover(std::move(bookId)); }
  QCoro::Task<bool> publishCover(std::string bookId) override { return files_.publishCover(std::move(bookId)); }
  QCoro::Task<std::optional<std::string>> uploadPending(std::string bookId,
                                                        std::shared_ptr<const std::vector<std::string>> done,
                                                        std::set<std::string> gaps) override {
    return files_.uploadPending(std::move(bookId), std::move(done), std::move(gaps));
  }
  QCoro::Task<bool> acknowledgeDocFiles(std::string bookId) override {
    return files_.acknowledgeDocFiles(std::move(bookId));
  }
  // Answers with document ids, so it goes to pendingDocIds and not to the CloudFiles method of its
  // own name, which judges a single document.
  std::set<std::string> docFilesPending(const std::string& bookId) const override {
    return files_.pendingDocIds(bookId);
  }

 private:
  // Not owned: it must outlive this adapter and the tasks started through it.
  CloudFiles& files_;
};

}  // namespace voma
