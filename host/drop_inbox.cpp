#include "drop_inbox.h"

#include <chrono>
#include <system_error>

namespace voma {
namespace fs = std::filesystem;
namespace {

bool isHidden(const fs::path& name) {
  const auto text = name.native();
  return text.empty() || text.front() == '.';
}

std::uint64_t steadyNanoseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

DropInbox::DropInbox(fs::path folder, std::function<void()> batchDone)
    : folder_(std::move(folder).lexically_normal()), batchDone_(std::move(batchDone)) {
  // "/inbox/" and "/inbox" name one folder: the acknowledgement compares with it.
  if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();
  if (folder_.empty()) {
    error_ = true;
  } else {
    std::error_code failed;
    fs::create_directories(folder_, failed);
    // Only this user reads what was dropped.
    if (!failed) fs::permissions(folder_, fs::perms::owner_all, failed);
    if (failed) error_ = true;
  }
  worker_ = std::thread([this] { workerLoop_(); });
}

DropInbox::~DropInbox() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void DropInbox::queueDrop(std::vector<fs::path> files) {
  {
    std::lock_guard lock(mutex_);
    batches_.push_back(std::move(files));
  }
  wake_.notify_one();
}

void DropInbox::workerLoop_() {
  for (;;) {
    std::vector<fs::path> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !batches_.empty(); });
      if (batches_.empty()) return;
      batch = std::move(batches_.front());
      batches_.pop_front();
    }
    bool failed = false;
    for (const fs::path& source : batch) {
      if (!copyIn_(source)) failed = true;
    }
    {
      std::lock_guard lock(mutex_);
      error_ = error_ || failed;
    }
    if (batchDone_) batchDone_();
  }
}

bool DropInbox::copyIn_(const fs::path& source) {
  if (folder_.empty()) return false;
  std::error_code error;
  // Links are followed; a folder is refused.
  if (!fs::is_regular_file(fs::status(source, error)) || error) return false;
  const std::uintmax_t size = fs::file_size(source, error);
  if (error || size > kMaxFileBytes) return false;

  fs::path name(std::to_string(steadyNanoseconds()) + "-" + std::to_string(++copied_) + "-");
  name += source.filename();
  fs::path partName(".");
  partName += name;
  partName += ".part";
  const fs::path part = folder_ / partName;

  // A name that exists already is never overwritten mid-copy.
  bool copied = fs::copy_file(source, part, fs::copy_options::none, error) && !error;
  // The copy is ours to delete (a read-only source must not make it stick) and
  // this user's alone.
  if (copied) fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, error);
  if (copied && !error) fs::rename(part, folder_ / name, error);
  if (!copied || error) {
    std::error_code ignored;
    if (copied) fs::remove(part, ignored);
    return false;
  }
  return true;
}

std::vector<fs::path> DropInbox::list() {
  std::vector<fs::path> waiting;
  if (folder_.empty()) return waiting;
  std::lock_guard lock(mutex_);
  std::error_code error;
  fs::directory_iterator entry(folder_, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    std::error_code statusError;
    if (isHidden(entry->path().filename()) || !fs::is_regular_file(entry->status(statusError))) continue;
    waiting.push_back(entry->path());
  }
  if (error) error_ = true;
  return waiting;
}

bool DropInbox::takeError() {
  std::lock_guard lock(mutex_);
  const bool was = error_;
  error_ = false;
  return was;
}

bool DropInbox::acknowledge(const std::vector<fs::path>& files) {
  if (folder_.empty()) return true;
  const fs::path inbox = folder_.lexically_normal();
  bool allDeleted = true;
  std::lock_guard lock(mutex_);
  for (const fs::path& file : files) {
    const fs::path path = file.lexically_normal();
    // Only a waiting file of the inbox itself: never a folder, its subfolders, a
    // copy still in progress or anything elsewhere.
    if (path.parent_path() != inbox || isHidden(path.filename())) continue;
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error))) continue;
    fs::remove(path, error);  // a file already gone is no error
    if (error) allDeleted = false;
  }
  return allDeleted;
}

}  // namespace voma
