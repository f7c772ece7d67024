/*
 * Turns a page of base64 boxes and keys into parsed records away from the UI thread. The page is
 * cut into parts, each decoded, opened, checked and digested in one worker call, and the parts'
 * answers are joined in the order the boxes came. Position alone ties a box to its key and its
 * answer, so keyTexts must hold at least one entry per box.
 */
#include "domain/sync/opened_records.h"

#include <simdjson.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <string_view>

#include "domain/common/base64.h"
#include "domain/common/json_parse.h"
#include "domain/sync/on_worker.h"
#include "domain/sync/sync_box.h"
#include "domain/sync/sync_plain.h"

namespace voma {
namespace {

// Boxes per worker call: a page of 600 becomes parts of 256, 256 and 88.
constexpr std::size_t kOpenedPart = 256;

// Bytes that are not UTF-8 are turned away before parsing, while valid text that is not JSON still
// gives a record. The digest covers the text exactly as opened, not the parsed form.
std::optional<OpenedRecord> readOpened(const std::optional<Bytes>& plain) {
  if (!plain) return std::nullopt;
  OpenedRecord opened;
  opened.text.assign(plain->begin(), plain->end());
  if (!simdjson::validate_utf8(opened.text.data(), opened.text.size())) return std::nullopt;
  opened.record = parseJsonText(opened.text);
  opened.digest = syncPlainDigest(opened.text);
  return opened;
}

// The keys of one page are few: each text is decoded once.
std::vector<std::optional<Bytes>> decodedKeys(const std::vector<std::string>& keyTexts) {
  std::map<std::string_view, std::optional<Bytes>> decoded;
  std::vector<std::optional<Bytes>> keys;
  keys.reserve(keyTexts.size());
  for (const std::string& text : keyTexts) {
    auto found = decoded.find(text);
    // The map's keys are views into keyTexts, which must outlive it. A text that does not decode
    // is remembered as none, so it is not tried again.
    if (found == decoded.end()) found = decoded.emplace(text, base64ToBytes(text)).first;
    keys.push_back(found->second);
  }
  // Only the map's own copies are wiped here; the returned ones are the caller's to wipe.
  for (auto& [text, key] : decoded) {
    if (key) wipeBytes(*key);
  }
  return keys;
}

std::vector<OpenedBox> openTexts(const std::vector<std::string>& keyTexts, const std::vector<std::string>& boxTexts) {
  std::vector<OpenedBox> answers(boxTexts.size());
  std::vector<std::optional<Bytes>> keyOf = decodedKeys(keyTexts);
  std::vector<std::size_t> readable;
  std::vector<Bytes> keys;
  std::vector<Bytes> boxes;
  // Boxes are no secret: decoded by table, not by libsodium's constant-time decoder.
  std::string box;
  // Unreadable boxes are left out of keys and boxes, and readable keeps the original places: if
  // box 1 of three fails, readable is {0, 2} and plains[1] answers box 2.
  for (std::size_t i = 0; i < boxTexts.size(); ++i) {
    if (!keyOf[i] || !base64DecodePublic(boxTexts[i], box)) {
      answers[i].readable = false;
      continue;
    }
    readable.push_back(i);
    keys.push_back(std::move(*keyOf[i]));
    boxes.emplace_back(box.begin(), box.end());
  }
  // Keys of opened boxes were moved out above; this wipes those whose box text did not decode.
  for (std::optional<Bytes>& key : keyOf) {
    if (key) wipeBytes(*key);
  }
  const std::vector<std::optional<Bytes>> plains = openSyncBoxesLoose(keys, boxes);
  for (Bytes& key : keys) wipeBytes(key);
  for (std::size_t at = 0; at < readable.size(); ++at) answers[readable[at]].opened = readOpened(plains[at]);
  return answers;
}

}  // namespace

QCoro::Task<std::vector<OpenedBox>> openSyncRecords(std::vector<std::string> keyTexts,
                                                    std::vector<std::string> boxTexts) {
  using Opened = std::vector<OpenedBox>;
  if (boxTexts.empty()) co_return Opened{};
  // A page's parts are opened side by side, each on a worker of its own: one
  // worker for a whole page leaves the others idle while the page waits.
  std::vector<QCoro::Task<Opened>> parts;
  // A QCoro task starts when it is called, so all parts are under way before the first is awaited
  // below.
  for (std::size_t at = 0; at < boxTexts.size(); at += kOpenedPart) {
    const auto from = static_cast<std::ptrdiff_t>(at);
    const auto to = static_cast<std::ptrdiff_t>(std::min(boxTexts.size(), at + kOpenedPart));
    std::vector<std::string> keys(std::make_move_iterator(keyTexts.begin() + from),
                                  std::make_move_iterator(keyTexts.begin() + to));
    std::vector<std::string> boxes(std::make_move_iterator(boxTexts.begin() + from),
                                   std::make_move_iterator(boxTexts.begin() + to));
    parts.push_back(onWorker<Opened>(
        [keys = std::move(keys), boxes = std::move(boxes)] { return openTexts(keys, boxes); }));
  }
  // Every part is waited for before a failure is passed on: none is left running.
  Opened all;
  all.reserve(boxTexts.size());
  std::exception_ptr failure;
  for (QCoro::Task<Opened>& part : parts) {
    try {
      Opened opened = co_await std::move(part);
      all.insert(all.end(), std::make_move_iterator(opened.begin()), std::make_move_iterator(opened.end()));
    } catch (...) {
      // The first failure in page order is the one passed on; the answers gathered are then
      // dropped.
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  co_return all;
}

}  // namespace voma
