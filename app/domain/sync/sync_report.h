#pragma once
// What one phase of a book's sync round ends with: what the server took, which
// queue keys are finished or still waiting, what the pull let through. Every call
// of a phase returns exactly one report; a default report is a clean, empty one.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voma {

enum class CloudSyncPhase { pull, push };

struct SyncReport {
  std::int64_t pushedCount = 0;             // operations the server accepted in this push
  std::optional<std::string> status;        // none on success, else an outcome word
  std::vector<std::string> failedKeys;      // queue keys left unfinished, in queue order
  std::vector<std::string> heldBuckets;     // buckets whose pulled ops are held back, sorted
  std::vector<std::string> done;            // queue keys this push finished, in order
  std::map<std::string, std::string> digests;  // queue key -> digest of the text in place
  std::optional<std::string> pulledName;
  std::optional<std::string> pulledCoverFileId;
  bool pulledCover = false;
  bool removed = false;                     // this device is no longer on the book
  bool joinPullFinished = false;            // this pull saved a joined book's first pull as done
  std::optional<std::string> pushedFace;    // the book name the push placed, trimmed
};

}  // namespace voma
