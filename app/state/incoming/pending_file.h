#pragma once
// "pending.json" of the incoming-file queue: what it holds and how it is saved.
// A save writes the next file, keeps the previous main file as the backup and
// renames the next file into place; when that last rename fails the backup goes
// back, so a failed save never loses the previous queue. Reading restores the
// backup when the main file is missing (a save cut short between its renames).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/incoming/pending_share.h"

namespace voma {

struct PendingContents {
  std::vector<PendingShare> items;
  std::vector<std::string> sources;  // every source path taken so far
};

// Stored paths are reduced to their file name and re-rooted in the folder, so a
// stored path can never lead out of it. Throws StateError ("Invalid receipt path"
// for an empty, "." or ".." name) when the text is no queue.
PendingContents decodePending(const std::string& text, const std::filesystem::path& folder);
std::string encodePending(const PendingContents& contents);

class PendingFile {
 public:
  using Rename = std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
  explicit PendingFile(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path mainPath() const { return folder_ / "pending.json"; }
  std::filesystem::path nextPath() const { return folder_ / "pending.json.next"; }
  std::filesystem::path backupPath() const { return folder_ / "pending.json.bak"; }

  // Creates the folder; none when nothing was ever saved. Throws on a broken file.
  std::optional<PendingContents> read() const;
  // Throws when the queue could not be saved; the previous main file then stays.
  void write(const PendingContents& contents) const;

  // Tests put a failing rename here, as a full or faulty disk would fail it.
  Rename rename = [](const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::rename(from, to);
  };

 private:
  std::filesystem::path folder_;
};

// The last segment of a path; "\" and "/" both separate segments.
std::string lastPathSegment(const std::string& path);

}  // namespace voma
