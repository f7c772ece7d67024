#pragma once
// A round's steps with files: the book's cover picture and the attachments of
// entries and documents. The coordination calls them at fixed places of a round
// (see cloud_round.cpp); `NoRoundFiles` stands in while files do not travel with
// rounds: no cover is wanted or published, nothing waits for upload.
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace voma {

class RoundFileSteps {
 public:
  virtual ~RoundFileSteps() = default;
  // Fetches the cover another device announced, when one is still wanted; false
  // when the fetch failed, so that a later round tries again.
  virtual QCoro::Task<bool> fetchWantedCover(std::string bookId) = 0;
  // Publishes the book's cover picture when it changed since it was last
  // published; true when it did (the round then queues "cover").
  virtual QCoro::Task<bool> publishCover(std::string bookId) = 0;
  // Uploads the book's queued files after a push (`done`: the keys the server
  // accepted, shared rather than copied: a whole book's are tens of thousands;
  // none is none accepted); files behind pull `gaps` wait. An error word, or none.
  virtual QCoro::Task<std::optional<std::string>> uploadPending(std::string bookId,
                                                                std::shared_ptr<const std::vector<std::string>> done,
                                                                std::set<std::string> gaps) = 0;
  // Marks the documents whose files all arrived as ready; true when any was
  // (the round writes the book and pushes it again).
  virtual QCoro::Task<bool> acknowledgeDocFiles(std::string bookId) = 0;
  // Ids of the book's documents whose files still wait for upload: their buckets
  // are not sealed yet.
  virtual std::set<std::string> docFilesPending(const std::string& bookId) const = 0;
};

class NoRoundFiles : public RoundFileSteps {
 public:
  QCoro::Task<bool> fetchWantedCover(std::string) override { co_return true; }
  QCoro::Task<bool> publishCover(std::string) override { co_return false; }
  QCoro::Task<std::optional<std::string>> uploadPending(std::string, std::shared_ptr<const std::vector<std::string>>,
                                                        std::set<std::string>) override {
    co_return std::nullopt;
  }
  QCoro::Task<bool> acknowledgeDocFiles(std::string) override { co_return false; }
  std::set<std::string> docFilesPending(const std::string&) const override { return {}; }
};

}  // namespace voma
