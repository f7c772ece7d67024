#pragma once
// The incoming-file queue: every file dropped on the window (or given back by an
// editor) is copied into the queue folder and waits there, grouped in batches and
// listed in "pending.json", until a book and an editor take it, also across
// restarts. It remembers every source it took, so a file offered twice is taken
// once. Every change runs on one serial chain and is saved before it is
// announced; a change whose save fails leaves the queue as it found it and fails.
// File work runs on a worker; the queue's state is only touched on its thread.
#include <QObject>
#include <QCoro/QCoroTask>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "state/incoming/pending_file.h"
#include "state/incoming/pending_share.h"
#include "state/write_chain.h"

namespace voma {

class ShareQueue : public QObject {
  Q_OBJECT

 public:
  using Batch = std::shared_ptr<PendingShare>;

  explicit ShareQueue(std::filesystem::path folder, QObject* parent = nullptr);
  ~ShareQueue() override;

  // Reads "pending.json" once; later calls do nothing. Fails on a broken file,
  // leaving the folder as it is.
  QCoro::Task<> load();
  bool loaded() const { return loaded_; }

  // Copies the files not taken before into a new batch; gives the sources taken
  // (known before or copied now), in order. A missing file is left out.
  QCoro::Task<std::vector<std::string>> receive(std::vector<std::string> sources, std::optional<std::string> bookId,
                                                bool chooseBook, std::map<std::string, std::string> names = {});
  // The taken paths leave the batch (their files now belong to the editor).
  QCoro::Task<> acknowledge(Batch batch, std::set<std::string> taken);
  QCoro::Task<> selectBook(Batch batch, std::string bookId);
  // Acknowledges all paths of the batch, then deletes their files.
  QCoro::Task<> discard(Batch batch);
  // Moves the selected paths out of every batch into one new first batch.
  QCoro::Task<> prepareSelection(std::set<std::string> selected, std::optional<std::string> currentBookId,
                                 std::string editor);
  QCoro::Task<> discardPaths(std::set<std::string> selected);
  // Deletes the given files no batch lists, only directly inside the queue folder.
  QCoro::Task<> releaseFiles(std::vector<std::string> paths);

  Batch first() const { return batches_.empty() ? nullptr : batches_.front(); }
  std::vector<Batch> items() const { return batches_; }
  const std::filesystem::path& folder() const { return file_.folder(); }
  // For tests that make a save fail as a faulty disk would.
  PendingFile& file() { return file_; }

 signals:
  void changed();

 private:
  QCoro::Task<> loadNow();
  QCoro::Task<> save();
  QCoro::Task<> saveOrUndo(const std::function<void()>& undo);
  // The batches' paths and order, to put back when a save fails.
  struct Snapshot {
    std::vector<Batch> batches;
    std::vector<std::vector<std::string>> paths;
  };
  Snapshot snapshot() const;
  void restore(const Snapshot& noted);
  void removePaths(const std::set<std::string>& paths);
  bool listed(const std::string& path) const;
  QCoro::Task<> acknowledgeNow(Batch batch, std::set<std::string> taken);
  QCoro::Task<> releaseNow(std::vector<std::string> paths);

  PendingFile file_;
  std::vector<Batch> batches_;
  std::vector<std::string> sources_;
  std::set<std::string> known_;
  WriteChain chain_;
  bool loaded_ = false;
  Lifetime lifetime_;
};

}  // namespace voma
