/*
 * Connects the JSON codecs for last choices and fee percentages to two string values in QSettings.
 * The class keeps no cache, only a reference to settings that must outlive it, so each read sees
 * the current value. Each write fetches the text, lets the codec replace one book's part and
 * stores the result.
 */
#include "domain/amounts/entry_memory_store.h"

#include <QSettings>
#include <QString>
#include <string>

namespace voma {
namespace {

constexpr auto kLastKey = "compose_last";
constexpr auto kFeePctKey = "compose_fee_pct";

// The stored text; a value that is not text reads as absent.
std::string storedText(const QSettings& settings, const char* key) {
  const QVariant value = settings.value(QString::fromLatin1(key));
  // The type is tested before conversion, because toString would also turn a number or boolean
  // into text.
  if (value.typeId() != QMetaType::QString) return {};
  return value.toString().toStdString();
}

void store(QSettings& settings, const char* key, const std::string& text) {
  settings.setValue(QString::fromLatin1(key), QString::fromStdString(text));
}

}  // namespace

std::optional<ComposeLast> EntryMemoryStore::readLast(std::string_view bookId) const {
  return readComposeLast(storedText(settings_, kLastKey), bookId);
}

void EntryMemoryStore::writeLast(std::string_view bookId, const ComposeLast& last) {
  // The old text has to be read first, as it carries the entries of all other books; writing only
  // the new entry would erase them.
  store(settings_, kLastKey, writeComposeLast(storedText(settings_, kLastKey), bookId, last));
}

std::optional<FeePctMemory> EntryMemoryStore::readFeePct(std::string_view bookId) const {
  return readFeePctMemory(storedText(settings_, kFeePctKey), bookId);
}

void EntryMemoryStore::writeFeePct(std::string_view bookId, double outPct, double inPct) {
  if (bookId.empty()) return;  // without a book nothing is stored
  store(settings_, kFeePctKey, writeFeePctMemory(storedText(settings_, kFeePctKey), bookId, outPct, inPct));
}

}  // namespace voma
