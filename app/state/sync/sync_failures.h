#pragma once
// The record of how a book's rounds went, kept across restarts: failure notices
// ("sync_fail_notices", in the order first recorded) and the activity values
// "error" and "fullSuccess" ("sync_activity").
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "state/sync_status.h"

namespace voma {

// The keys a notice records: every non-empty key but "book", in order, then
// "cover" and "doc:" + the trimmed document id when asked for and not present.
std::vector<std::string> syncFailKeys(const std::vector<std::string>& keys, bool cover = false,
                                      const std::optional<std::string>& docId = std::nullopt);

// A round's error word as the activity keeps it: a server may answer a whole page
// of text, so at most kSyncActivityWordLimit bytes of it, cut on a character.
inline constexpr std::size_t kSyncActivityWordLimit = 200;
std::string syncActivityWord(const std::string& word);

class SyncFailures {
 public:
  // Records one more failed round; answers the notice now held.
  const SyncFailNotice& note(const std::string& bookId, std::vector<std::string> keys);
  // True when the book had a notice.
  bool clear(const std::string& bookId);
  std::optional<SyncFailNotice> noticeOf(const std::string& bookId) const;

  void setActivity(const std::string& bookId, const std::string& key, const std::string& value);
  std::optional<std::string> activityOf(const std::string& bookId, const std::string& key) const;

  std::string noticesText() const;
  std::string activityText() const;
  // Damaged values never stop start-up: every readable notice and every book's
  // readable activity is kept, whatever else the stored value holds.
  void loadNotices(const std::string& text);
  void loadActivity(const std::string& text);

 private:
  std::vector<SyncFailNotice> notices_;
  std::map<std::string, std::map<std::string, std::string>> activity_;
};

}  // namespace voma
