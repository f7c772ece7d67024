// The stored forms of the outbox. Reading keeps whatever is readable: a part of
// the wrong type or an element that does not read is left out on its own, so one
// damaged value never empties the queue, the uploads, the drops or the voids.
#include <QDebug>

#include "domain/common/json.h"
#include "state/sync/sync_outbox.h"

namespace voma {
namespace {

Json textsJson(const OrderedTexts& texts) { return texts.items(); }

template <class Item>
Json itemsJson(const std::vector<Item>& items) {
  // Starts as an array, so an empty list is stored as [] and not as null.
  Json list = Json::array();
  for (const Item& item : items) list.push_back(item.toJson());
  return list;
}

// Elements in their text form; a part that is not a list gives nothing.
std::vector<std::string> textsOf(const Json& part, int& lost) {
  std::vector<std::string> texts;
  if (!part.is_array()) {
    // Null, which is also what partOf gives for a missing part, costs nothing; any other part that
    // is not a list counts as one loss.
    lost += part.is_null() ? 0 : 1;
    return texts;
  }
  for (const Json& each : part) {
    if (each.is_string()) {
      texts.push_back(each.get<std::string>());
    } else if (each.is_number() || each.is_boolean()) {
      // A stored 42 comes back as "42" and true as "true"; null, lists and objects inside the part
      // are counted as lost.
      texts.push_back(each.dump());
    } else {
      ++lost;
    }
  }
  return texts;
}

template <class Item>
std::vector<Item> itemsOf(const Json& part, int& lost) {
  // A part of the wrong type counts once here, and the items the reader skipped are added to that.
  if (!part.is_null() && !part.is_array()) ++lost;
  OutboxItemsRead<Item> read = outboxItemsFromJson<Item>(part);
  lost += static_cast<int>(read.skipped);
  return std::move(read.items);
}

const Json& partOf(const Json& obj, const char* name) {
  // One null shared by all calls, so a reference can be returned for a missing name. Otherwise the
  // reference points into `obj` and lasts only as long as it does.
  static const Json none;
  const auto found = obj.find(name);
  return found == obj.end() ? none : *found;
}

}  // namespace

// The parts beside the four sets: few items, stored whole whenever one changes.
Json SyncOutbox::smallPartsJson() const {
  // takeJournal compares this text with the last one to see whether a parts line is due, so equal
  // contents must give equal text; the ordered maps keep the books in a fixed order. The voids are
  // not among these parts, as voidsText stores them.
  Json obj = Json::object();
  Json prints = Json::object();
  for (const auto& [bookId, print] : accessPrints_) prints[bookId] = Json{{"digest", print.digest}, {"at", print.at}};
  obj["accessPrints"] = std::move(prints);
  Json edits = Json::object();
  for (const auto& [bookId, keys] : catalogEdits_) edits[bookId] = keys;
  obj["catalogEdits"] = std::move(edits);
  obj["facePushed"] = facePushed_;
  obj["drops"] = itemsJson(drops_);
  obj["ups"] = itemsJson(ups_);
  return obj;
}

std::string SyncOutbox::outboxText() const {
  Json obj = Json::object();
  obj["queue"] = textsJson(queue_);
  obj["repairs"] = textsJson(repairs_);
  obj["seeded"] = textsJson(seeded_);
  obj["sent"] = textsJson(sent_);
  Json parts = smallPartsJson();
  // The small parts sit beside the four sets at the top level, the same shape as the journal's
  // whole line, so loadWhole reads both.
  for (auto& [name, part] : parts.items()) obj[name] = std::move(part);
  return obj.dump();
}

std::string SyncOutbox::voidsText() const { return itemsJson(voids_).dump(); }

// Run before a whole journal line is loaded, so nothing from earlier lines survives it. The voids
// stay, because they are stored apart from the journal.
void SyncOutbox::clearAll() {
  for (OrderedTexts* set : {&queue_, &repairs_, &sent_, &seeded_}) set->clear();
  accessPrints_.clear();
  catalogEdits_.clear();
  facePushed_.clear();
  drops_.clear();
  ups_.clear();
}

// Each part replaces its member; a missing part leaves it as it is.
void SyncOutbox::loadSmallParts(const Json& obj, int& lost) {
  // A part that is present but not an object costs one and leaves the edits already held
  // untouched, since clearing happens only inside this branch.
  if (const Json& part = partOf(obj, "catalogEdits"); part.is_object()) {
    catalogEdits_.clear();
    for (const auto& [bookId, keys] : part.items()) {
      if (!keys.is_array()) {
        ++lost;
        continue;
      }
      const std::vector<std::string> read = textsOf(keys, lost);
      // An empty list still gives the book an entry with an empty set, which differs from having
      // no entry.
      catalogEdits_[bookId] = std::set<std::string>(read.begin(), read.end());
    }
  } else if (!part.is_null()) {
    ++lost;
  }
  if (const Json& part = partOf(obj, "facePushed"); part.is_object()) {
    facePushed_.clear();
    for (const auto& [bookId, face] : part.items()) {
      if (!face.is_string()) {
        ++lost;
        continue;
      }
      const std::string value = face.get<std::string>();
      // A face of nothing but blanks is dropped without being counted as lost; any other is kept
      // untrimmed.
      if (value.find_first_not_of(" \t\r\n") != std::string::npos) facePushed_[bookId] = value;
    }
  } else if (!part.is_null()) {
    ++lost;
  }
  // For drops and ups only null keeps the old list; anything else replaces it with what could be
  // read.
  if (const Json& part = partOf(obj, "drops"); !part.is_null()) drops_ = itemsOf<SyncFileDrop>(part, lost);
  if (const Json& part = partOf(obj, "ups"); !part.is_null()) ups_ = itemsOf<SyncFileUp>(part, lost);
  if (const Json& part = partOf(obj, "accessPrints"); part.is_object()) {
    accessPrints_.clear();
    for (const auto& [bookId, print] : part.items()) {
      const bool readable = print.is_object() && print.contains("digest") && print["digest"].is_string();
      if (!readable) {
        ++lost;
        continue;
      }
      const Json& at = partOf(print, "at");
      // The digest is required, the time is not: a missing or non-numeric one becomes 0. Reading
      // it as a double also accepts 1.7e12, which gives 1700000000000.
      accessPrints_[bookId] = {at.is_number() ? static_cast<std::int64_t>(at.get<double>()) : 0,
                               print["digest"].get<std::string>()};
    }
  } else if (!part.is_null()) {
    ++lost;
  }
}

// Adds to the sets without emptying them; a caller that wants a replacement must call clearAll
// first, as applyJournalLine does.
void SyncOutbox::loadWhole(const Json& obj, int& lost) {
  loadSmallParts(obj, lost);
  for (const std::string& entry : textsOf(partOf(obj, "queue"), lost)) queue_.add(entry);
  for (const std::string& bookId : textsOf(partOf(obj, "seeded"), lost)) seeded_.add(bookId);
  for (const std::string& entry : textsOf(partOf(obj, "sent"), lost)) sent_.add(entry);
  for (const std::string& entry : textsOf(partOf(obj, "repairs"), lost)) {
    // The queue has to be loaded before this, because a repair mark is kept only for a queued key.
    // A stray mark goes without being counted as lost.
    if (queue_.contains(entry)) repairs_.add(entry);
  }
}

int SyncOutbox::loadOutbox(const std::string& text) {
  if (text.empty()) return 0;
  const Json obj = Json::parse(text, nullptr, false);
  // Text that does not parse is a discarded value, not an object, so it also ends here, with
  // nothing changed and one loss reported.
  if (!obj.is_object()) return 1;
  int lost = 0;
  loadWhole(obj, lost);
  if (lost > 0) qWarning().noquote() << "voma sync outbox:" << lost << "stored parts or items unreadable, left out";
  return lost;
}

int SyncOutbox::loadVoids(const std::string& text) {
  if (text.empty()) return 0;
  const Json list = Json::parse(text, nullptr, false);
  int lost = 0;
  voids_ = itemsOf<SyncVoid>(list, lost);
  // Unparsable text counts as exactly one loss, whatever itemsOf added up; the voids held before
  // have been replaced by then.
  if (list.is_discarded()) lost = 1;
  if (lost > 0) qWarning().noquote() << "voma sync outbox:" << lost << "stored voids unreadable, left out";
  return lost;
}

}  // namespace voma
