// The outbox as a journal: one line per added or removed entry of the queue, the
// repair marks, the sent marks and the seeded books, a line for the small parts
// when one of them changed, and now and then a line with the whole outbox that
// the lines after it build on. Storing a change then costs what the change is,
// not what the outbox holds.
#include <QDebug>
#include <array>
#include <utility>

#include "domain/common/json.h"
#include "domain/common/json_text.h"
#include "domain/sync/release_in_turns.h"
#include "state/sync/sync_outbox.h"

namespace voma {
namespace {

constexpr const char* kWholeLine = "outbox";
constexpr const char* kSmallPartsLine = "parts";

// ["sent+","<book>\t<key>"], as dump() writes the pair, without making it a JSON
// value first: a push of a whole book stores tens of thousands of these.
std::string changeLine(const std::string& op, const std::string& text) {
  std::string line;
  line.reserve(op.size() + text.size() + 8);
  line += '[';
  appendJsonString(line, op);
  line += ',';
  appendJsonString(line, text);
  line += ']';
  return line;
}

struct NamedSet {
  const char* name;
  OrderedTexts* set;
};

}  // namespace

SyncOutbox::JournalWrite SyncOutbox::takeJournal() {
  const std::array<NamedSet, 4> sets{{{"queue", &queue_}, {"repairs", &repairs_}, {"sent", &sent_}, {"seeded", &seeded_}}};
  JournalWrite write;
  write.whole = std::exchange(wholeNext_, false);
  for (const NamedSet& each : sets) {
    std::optional<std::vector<OrderedTexts::Change>> changes = each.set->takeChanges();
    if (!changes) {
      write.whole = true;
    } else if (!changes->empty()) {
      write.changes.emplace_back(each.name, std::move(*changes));
    }
  }
  std::string smallParts = smallPartsJson().dump();
  if (write.whole) {
    // Copied here, perhaps a whole book's: let go here in turns.
    for (auto& [name, changes] : write.changes) {
      releaseInTurns(std::make_shared<std::vector<OrderedTexts::Change>>(std::move(changes)));
    }
    write.changes.clear();
    for (const NamedSet& each : sets) write.sets.emplace_back(each.name, each.set->items());
  }
  if (write.whole || smallParts != storedSmallParts_) write.smallParts = smallParts;
  storedSmallParts_ = std::move(smallParts);
  return write;
}

bool SyncOutbox::JournalWrite::empty() const { return !whole && changes.empty() && !smallParts; }

std::vector<std::string> SyncOutbox::JournalWrite::lines() const {
  std::vector<std::string> lines;
  if (whole) {
    Json outbox = Json::object();
    for (const auto& [name, items] : sets) outbox[name] = items;
    Json parts = Json::parse(smallParts.value_or("{}"));
    for (auto& [name, part] : parts.items()) outbox[name] = std::move(part);
    lines.push_back(compactJsonText(Json::array({kWholeLine, std::move(outbox)})));
    return lines;
  }
  for (const auto& [name, list] : changes) {
    const std::string added = name + "+";
    const std::string removed = name + "-";
    for (const OrderedTexts::Change& change : list) lines.push_back(changeLine(change.added ? added : removed, change.text));
  }
  if (smallParts) lines.push_back(compactJsonText(Json::array({kSmallPartsLine, Json::parse(*smallParts)})));
  return lines;
}

std::size_t SyncOutbox::storedSize() const {
  return queue_.items().size() + repairs_.items().size() + sent_.items().size() + seeded_.items().size();
}

bool SyncOutbox::applyJournalLine(const std::string& line) {
  const Json read = Json::parse(line, nullptr, false);
  if (!read.is_array() || read.size() != 2 || !read[0].is_string()) return false;
  const std::string op = read[0].get<std::string>();
  const Json& value = read[1];
  if (op == kWholeLine || op == kSmallPartsLine) {
    if (!value.is_object()) return false;
    int lost = 0;
    if (op == kWholeLine) {
      clearAll();
      loadWhole(value, lost);
    } else {
      loadSmallParts(value, lost);
    }
    return lost == 0;
  }
  if (!value.is_string() || op.size() < 2) return false;
  const char sign = op.back();
  const std::string name = op.substr(0, op.size() - 1);
  const std::array<NamedSet, 4> sets{{{"queue", &queue_}, {"repairs", &repairs_}, {"sent", &sent_}, {"seeded", &seeded_}}};
  for (const NamedSet& each : sets) {
    if (name != each.name || (sign != '+' && sign != '-')) continue;
    if (sign == '+') {
      each.set->add(value.get<std::string>());
    } else {
      each.set->remove(value.get<std::string>());
    }
    return true;
  }
  return false;
}

int SyncOutbox::loadJournal(const std::vector<std::string>& lines) {
  int lost = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && !applyJournalLine(line)) ++lost;
  }
  std::unordered_set<std::string> strayRepairs;
  for (const std::string& entry : repairs_.items()) {
    if (!queue_.contains(entry)) strayRepairs.insert(entry);
  }
  repairs_.removeAll(strayRepairs);
  for (OrderedTexts* set : {&queue_, &repairs_, &sent_, &seeded_}) set->takeChanges();
  storedSmallParts_ = smallPartsJson().dump();
  wholeNext_ = lost > 0;
  if (lost > 0) {
    qWarning().noquote() << "voma sync outbox:" << lost << "stored lines unreadable, left out";
  }
  return lost;
}

}  // namespace voma
