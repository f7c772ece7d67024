/*
 * Turns the queue into JSON text and back, and keeps that text in a folder through a three-file
 * save. PendingFile::read passes the main file to decodePending and write saves what encodePending
 * returns, so the two must agree on the keys. In the saved text a path is just a file name; in
 * memory it is the full path in the queue folder, which is also the key of a batch's names.
 * Structural damage throws StateError, while optional fields of the wrong type fall back to their
 * defaults.
 */
#include "state/incoming/pending_file.h"

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "domain/common/json.h"
#include "domain/common/state_error.h"

namespace voma {
namespace {

namespace fs = std::filesystem;

const char* const kBadPath = "Invalid receipt path";

// Keeping the last segment and joining it to the folder maps "/old/place/a.jpg" to a.jpg in the
// present folder. The three refused names would point at the folder itself or its parent.
std::string queuePath(const fs::path& folder, const std::string& stored) {
  const std::string name = lastPathSegment(stored);
  if (name.empty() || name == "." || name == "..") throw StateError(kBadPath);
  return (folder / name).string();
}

PendingShare decodeItem(const Json& item, const fs::path& folder) {
  if (!item.is_object()) throw StateError("Invalid pending item");
  const auto id = item.find("id");
  const auto paths = item.find("paths");
  if (id == item.end() || !id->is_string()) throw StateError("Invalid pending item");
  if (paths == item.end() || !paths->is_array()) throw StateError("Invalid pending item");
  PendingShare batch;
  batch.id = id->get<std::string>();
  // Keyed by last segment, so names match their paths below even when one was stored with
  // directories and the other without.
  std::map<std::string, std::string> storedNames;
  if (const auto names = item.find("names"); names != item.end() && names->is_object()) {
    for (const auto& [key, value] : names->items()) {
      if (value.is_string()) storedNames[lastPathSegment(key)] = value.get<std::string>();
    }
  }
  for (const Json& stored : *paths) {
    if (!stored.is_string()) continue;
    const std::string path = queuePath(folder, stored.get<std::string>());
    // Two stored paths with the same last segment become one queue path; the first keeps its
    // place.
    if (std::find(batch.paths.begin(), batch.paths.end(), path) != batch.paths.end()) continue;
    batch.paths.push_back(path);
    if (const auto name = storedNames.find(lastPathSegment(path)); name != storedNames.end()) {
      batch.names[path] = name->second;
    }
  }
  // Comparing with JSON true instead of converting makes a missing or non-boolean value read as
  // false, with no exception.
  batch.chooseBook = item.value("chooseBook", Json()) == Json(true);
  if (const auto book = item.find("bookId"); book != item.end() && book->is_string()) batch.bookId = book->get<std::string>();
  if (const auto editor = item.find("editor"); editor != item.end() && editor->is_string()) {
    batch.editor = editor->get<std::string>();
  }
  return batch;
}

Json encodeItem(const PendingShare& batch) {
  Json paths = Json::array();
  Json names = Json::object();
  for (const std::string& path : batch.paths) {
    const std::string name = lastPathSegment(path);
    paths.push_back(name);
    if (const auto shown = batch.names.find(path); shown != batch.names.end()) names[name] = shown->second;
  }
  Json item = Json::object();
  item["id"] = batch.id;
  item["paths"] = std::move(paths);
  item["chooseBook"] = batch.chooseBook;
  item["bookId"] = batch.bookId ? Json(*batch.bookId) : Json();
  item["editor"] = batch.editor ? Json(*batch.editor) : Json();
  item["names"] = std::move(names);
  return item;
}

}  // namespace

std::string PendingShare::displayName(const std::string& path) const {
  if (const auto name = names.find(path); name != names.end()) return name->second;
  return lastPathSegment(path);
}

std::string lastPathSegment(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

PendingContents decodePending(const std::string& text, const fs::path& folder) {
  // With exceptions turned off, malformed text gives a discarded value, which is no object and so
  // ends in the StateError below.
  const Json root = Json::parse(text, nullptr, false);
  if (!root.is_object()) throw StateError("Invalid pending file");
  PendingContents contents;
  if (const auto sources = root.find("sources"); sources != root.end() && sources->is_array()) {
    std::set<std::string> seen;
    for (const Json& source : *sources) {
      if (source.is_string() && seen.insert(source.get<std::string>()).second) {
        contents.sources.push_back(source.get<std::string>());
      }
    }
  }
  // A missing "items" is an empty queue, but one of another type is refused.
  if (const auto items = root.find("items"); items != root.end()) {
    if (!items->is_array()) throw StateError("Invalid pending file");
    for (const Json& item : *items) contents.items.push_back(decodeItem(item, folder));
  }
  return contents;
}

std::string encodePending(const PendingContents& contents) {
  Json items = Json::array();
  for (const PendingShare& batch : contents.items) items.push_back(encodeItem(batch));
  Json root = Json::object();
  root["items"] = std::move(items);
  root["sources"] = contents.sources;
  return root.dump();
}

PendingFile::PendingFile(fs::path folder) : folder_(std::move(folder)) {}

std::optional<PendingContents> PendingFile::read() const {
  fs::create_directories(folder_);
  // What waits here is the user's own files and their names.
  fs::permissions(folder_, fs::perms::owner_all);
  if (!fs::exists(mainPath()) && fs::exists(backupPath())) rename(backupPath(), mainPath());
  if (!fs::exists(mainPath())) return std::nullopt;
  std::ifstream in(mainPath(), std::ios::binary);
  if (!in) throw StateError("Could not read the pending file");
  std::stringstream text;
  text << in.rdbuf();
  return decodePending(text.str(), folder_);
}

void PendingFile::write(const PendingContents& contents) const {
  {
    // The inner scope closes the stream before the renames, and the check after the flush keeps a
    // failed write from replacing the good main file.
    std::ofstream out(nextPath(), std::ios::binary | std::ios::trunc);
    out << encodePending(contents);
    out.flush();
    if (!out) throw StateError("Could not write the pending file");
  }
  if (!fs::exists(mainPath())) {
    rename(nextPath(), mainPath());
    return;
  }
  std::error_code ignored;
  // A missing backup is no error. The main file is still in place at this point, and after the
  // next rename the backup holds the same queue, so the previous queue exists at each step.
  fs::remove(backupPath(), ignored);
  rename(mainPath(), backupPath());
  try {
    rename(nextPath(), mainPath());
  } catch (...) {
    rename(backupPath(), mainPath());
    throw;
  }
}

}  // namespace voma
