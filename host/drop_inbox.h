#pragma once
// The inbox of files dropped on the window: a folder of the host's own into which
// a worker thread copies each dropped file, so that the application can take them
// at its own pace, also after a restart. The application reads the waiting files
// and acknowledges those it took, which deletes them here.
//
// A waiting file is named <steady clock in ns>-<counter>-<original name>; while it
// is copied it is ".<that name>.part". Names that begin with "." are never listed.
// Plain C++ so that the same inbox serves every platform.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace voma {

class DropInbox {
 public:
  // The largest file the inbox takes: 24 MiB.
  static constexpr std::uintmax_t kMaxFileBytes = 25'165'824;

  // folder: the inbox, made when missing (empty when the platform has none; every
  // drop then fails). batchDone runs on the worker after each batch, whatever its
  // outcome; it must not call back into the inbox on that thread.
  DropInbox(std::filesystem::path folder, std::function<void()> batchDone);
  // Copies what is still queued, then ends the worker.
  ~DropInbox();
  DropInbox(const DropInbox&) = delete;
  DropInbox& operator=(const DropInbox&) = delete;

  // One drop: its files are copied in order, after the drops before it.
  void queueDrop(std::vector<std::filesystem::path> files);

  // The waiting files, full paths, in the folder listing's order.
  std::vector<std::filesystem::path> list();

  // Whether a copy, a listing or the setup failed since the last call; clears it.
  bool takeError();

  // Deletes the given files when they wait in the inbox itself; anything else is
  // skipped. A file already gone counts as deleted. False when one could not be.
  bool acknowledge(const std::vector<std::filesystem::path>& files);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  void workerLoop_();
  bool copyIn_(const std::filesystem::path& source);

  std::filesystem::path folder_;
  std::function<void()> batchDone_;
  std::uint64_t copied_ = 0;  // the worker's alone

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::filesystem::path>> batches_;
  bool stop_ = false;
  bool error_ = false;
  std::thread worker_;
};

}  // namespace voma
