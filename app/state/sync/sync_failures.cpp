#include "state/sync/sync_failures.h"

#include <QDebug>
#include <algorithm>

#include "domain/common/json.h"

namespace voma {
namespace {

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
    if (!attempts->is_number_integer()) throw std::runtime_error("attempts");
    notice.attempts = attempts->get<int>();
  }
  if (const auto keys = obj.find("keys"); keys != obj.end()) {
    for (const Json& key : keys->get<std::vector<Json>>()) {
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
    if (!key.empty() && key != "book") kept.push_back(key);
  }
  if (cover && !has(kept, "cover")) kept.push_back("cover");
  if (docId) {
    const std::string id = trimmed(*docId);
    if (!id.empty() && !has(kept, "doc:" + id)) kept.push_back("doc:" + id);
  }
  return kept;
}

const SyncFailNotice& SyncFailures::note(const std::string& bookId, std::vector<std::string> keys) {
  auto found = std::find_if(notices_.begin(), notices_.end(),
                            [&](const SyncFailNotice& notice) { return notice.bookId == bookId; });
  if (found == notices_.end()) found = notices_.insert(notices_.end(), SyncFailNotice{bookId, 0, {}});
  found->attempts += 1;
  found->keys = std::move(keys);
  return *found;
}

bool SyncFailures::clear(const std::string& bookId) {
  return std::erase_if(notices_, [&](const SyncFailNotice& notice) { return notice.bookId == bookId; }) > 0;
}

std::optional<SyncFailNotice> SyncFailures::noticeOf(const std::string& bookId) const {
  for (const SyncFailNotice& notice : notices_) {
    if (notice.bookId == bookId) return notice;
  }
  return std::nullopt;
}

void SyncFailures::setActivity(const std::string& bookId, const std::string& key, const std::string& value) {
  activity_[bookId][key] = value;
}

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

void SyncFailures::loadNotices(const std::string& text) {
  if (text.empty()) return;
  try {
    const Json list = Json::parse(text);
    if (!list.is_array()) throw std::runtime_error("not a list");
    std::vector<SyncFailNotice> read;
    for (const Json& each : list) {
      if (!each.is_object()) continue;
      SyncFailNotice notice = noticeFromJson(each);
      std::erase_if(read, [&](const SyncFailNotice& earlier) { return earlier.bookId == notice.bookId; });
      if (!notice.bookId.empty()) read.push_back(std::move(notice));
    }
    notices_ = std::move(read);
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma sync notices unreadable, left out:" << e.what();
  }
}

void SyncFailures::loadActivity(const std::string& text) {
  activity_.clear();
  try {
    const Json obj = Json::parse(text.empty() ? std::string("{}") : text);
    if (!obj.is_object()) throw std::runtime_error("not an object");
    for (const auto& [bookId, values] : obj.items()) {
      if (!values.is_object()) throw std::runtime_error("entry not an object");
      std::map<std::string, std::string> read;
      for (const auto& [key, value] : values.items()) read[key] = value.get<std::string>();
      activity_[bookId] = std::move(read);
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma sync activity partly unreadable:" << e.what();
  }
}

}  // namespace voma
