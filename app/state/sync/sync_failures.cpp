/*
 * Counts each book's failed rounds, holds small texts about its activity, and turns both into JSON
 * text and back. A failed round passes its keys through note(), which raises the book's count
 * until clear() drops the notice. The two text methods write what the two load methods read, so
 * their field names and shapes must stay in step. Loading replaces what is held and tolerates
 * damage entry by entry.
 */
#include "state/sync/sync_failures.h"

#include <QDebug>
#include <algorithm>

#include "domain/common/json.h"

namespace voma {
namespace {

// Text of nothing but blanks gives an empty string. For "  a b\n" first is 2 and the last kept
// position is 4, so 3 characters remain: "a b".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool has(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Lenient about absence, strict about kinds: a present value of the wrong kind throws.
SyncFailNotice noticeFromJson(const Json& obj) {
  SyncFailNotice notice;
  if (const auto id = obj.find("bookId"); id != obj.end()) notice.bookId = id->get<std::string>();
  if (const auto attempts = obj.find("attempts"); attempts != obj.end()) {
    // get<int>() alone would quietly turn 2.5 into 2; the throw makes loadNotices leave the notice
    // out.
    if (!attempts->is_number_integer()) throw std::runtime_error("attempts");
    notice.attempts = attempts->get<int>();
  }
  if (const auto keys = obj.find("keys"); keys != obj.end()) {
    for (const Json& key : keys->get<std::vector<Json>>()) {
      // A key that is no string is kept as its JSON text, so 7 becomes "7" and the notice
      // survives.
      notice.keys.push_back(key.is_string() ? key.get<std::string>() : key.dump());
    }
  }
  return notice;
}

}  // namespace

std::vector<std::string> syncFailKeys(const std::vector<std::string>& keys, bool cover,
                                      const std::optional<std::string>& docId) {
  std::vector<std::string> kept;
  for (const std::string& key : keys) {
    // Repeated keys in the input stay repeated; just the two additions below are checked against
    // the list.
    if (!key.empty() && key != "book") kept.push_back(key);
  }
  if (cover && !has(kept, "cover")) kept.push_back("cover");
  if (docId) {
    const std::string id = trimmed(*docId);
    if (!id.empty() && !has(kept, "doc:" + id)) kept.push_back("doc:" + id);
  }
  return kept;
}

std::string syncActivityWord(const std::string& word) {
  if (word.size() <= kSyncActivityWordLimit) return word;
  // word[end] is the first byte left out. If a three-byte character starts at byte 199, byte 200
  // is a continuation, so end backs off to 199 and the whole character goes. Half a character
  // would make the JSON dump() throw.
  std::size_t end = kSyncActivityWordLimit;
  // Back off UTF-8 continuation bytes so no character is cut in half.
  while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) --end;
  return word.substr(0, end);
}

// The new keys replace the earlier ones while attempts adds up, a first failure giving 1. The
// reference points into the vector, so it holds no longer than the next note(), clear() or load.
const SyncFailNotice& SyncFailures::note(const std::string& bookId, std::vector<std::string> keys) {
  auto found = std::find_if(notices_.begin(), notices_.end(),
                            [&](const SyncFailNotice& notice) { return notice.bookId == bookId; });
  if (found == notices_.end()) found = notices_.insert(notices_.end(), SyncFailNotice{bookId, 0, {}});
  found->attempts += 1;
  found->keys = std::move(keys);
  return *found;
}

// The next failure after this starts again at 1 and stands last in the order.
bool SyncFailures::clear(const std::string& bookId) {
  return std::erase_if(notices_, [&](const SyncFailNotice& notice) { return notice.bookId == bookId; }) > 0;
}

std::optional<SyncFailNotice> SyncFailures::noticeOf(const std::string& bookId) const {
  for (const SyncFailNotice& notice : notices_) {
    if (notice.bookId == bookId) return notice;
  }
  return std::nullopt;
}

// Stores the value uncut; the byte limit applies where the caller passes the word through
// syncActivityWord first.
void SyncFailures::setActivity(const std::string& bookId, const std::string& key, const std::string& value) {
  activity_[bookId][key] = value;
}

// Looks up with find, since operator[] would create empty entries that activityText would then
// write out.
std::optional<std::string> SyncFailures::activityOf(const std::string& bookId, const std::string& key) const {
  const auto book = activity_.find(bookId);
  if (book == activity_.end()) return std::nullopt;
  const auto value = book->second.find(key);
  if (value == book->second.end()) return std::nullopt;
  return value->second;
}

std::string SyncFailures::noticesText() const {
  Json list = Json::array();
  for (const SyncFailNotice& notice : notices_) {
    list.push_back(Json{{"bookId", notice.bookId}, {"attempts", notice.attempts}, {"keys", notice.keys}});
  }
  return list.dump();
}

std::string SyncFailures::activityText() const { return Json(activity_).dump(); }

// Each notice is read on its own: one of the wrong kind is left out and every
// readable one is kept.
void SyncFailures::loadNotices(const std::string& text) {
  // Empty text leaves the held notices as they are, while unreadable text below clears them.
  if (text.empty()) return;
  // With false as the last argument a parse error gives a discarded value instead of throwing, and
  // that is no array.
  const Json list = Json::parse(text, nullptr, false);
  if (!list.is_array()) {
    qWarning().noquote() << "voma sync notices unreadable, left out";
    notices_.clear();
    return;
  }
  std::vector<SyncFailNotice> read;
  int lost = 0;
  for (const Json& each : list) {
    if (!each.is_object()) continue;
    try {
      SyncFailNotice notice = noticeFromJson(each);
      // Of two notices for one book the later wins and takes the later place.
      std::erase_if(read, [&](const SyncFailNotice& earlier) { return earlier.bookId == notice.bookId; });
      if (!notice.bookId.empty()) read.push_back(std::move(notice));
    } catch (const std::exception&) {
      ++lost;
    }
  }
  if (lost > 0) qWarning().noquote() << "voma sync notices:" << lost << "unreadable, left out";
  // Replaced in one step, after every entry has been read.
  notices_ = std::move(read);
}

// Each book's values are read on their own: a book whose entry is no object of
// texts is left out and the others are kept.
void SyncFailures::loadActivity(const std::string& text) {
  activity_.clear();
  const Json obj = Json::parse(text.empty() ? std::string("{}") : text, nullptr, false);
  if (!obj.is_object()) {
    qWarning().noquote() << "voma sync activity unreadable, left out";
    return;
  }
  int lost = 0;
  for (const auto& [bookId, values] : obj.items()) {
    // The object test comes first so that the iteration runs over objects alone. An empty object
    // passes and leaves the book with no values.
    const bool texts = values.is_object() && std::all_of(values.begin(), values.end(),
                                                          [](const Json& value) { return value.is_string(); });
    if (!texts) {
      ++lost;
      continue;
    }
    std::map<std::string, std::string> read;
    for (const auto& [key, value] : values.items()) read[key] = value.get<std::string>();
    activity_[bookId] = std::move(read);
  }
  if (lost > 0) qWarning().noquote() << "voma sync activity:" << lost << "books unreadable, left out";
}

}  // namespace voma
