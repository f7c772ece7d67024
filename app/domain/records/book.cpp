/*
 * Turns a book header into JSON and back, and makes edited copies of it. Reading fills a default
 * Book key by key, and writing puts the same keys out again. The cover path, file id and want
 * appear in neither direction, so a book read back from its own JSON has them empty. Edits never
 * touch the original: copyWith returns a changed copy.
 */
#include "domain/records/book.h"

#include "domain/common/json_read.h"

namespace voma {
namespace {

// "private" and the older "cloud" put the book on a server; any other text, or
// none, keeps it local. A non-text value is a type error.
BookMode readBookMode(const Json& obj) {
  const auto text = readOptionalText(obj, "mode");
  // Both spellings end as private_, and toJson writes only "private", so a book read with "cloud"
  // loses the older word the next time it is written.
  if (text && (*text == "private" || *text == "cloud")) return BookMode::private_;
  return BookMode::local;
}

}  // namespace

// The enum value is the index into kBookModeNames, so the two must keep the same order; at()
// throws for a value beyond the table.
std::string_view bookModeName(BookMode mode) { return kBookModeNames.at(static_cast<std::size_t>(mode)); }

Book Book::fromJson(const Json& obj) {
  Book book;
  book.id = readText(obj, "id");
  book.name = readText(obj, "name");
  book.mode = readBookMode(obj);
  book.baseCurrency = readText(obj, "baseCurrency", "CNY");
  book.nameAt = syncAtFromJson(presentValue(obj, "nameAt"));
  book.currencyAt = syncAtFromJson(presentValue(obj, "currencyAt"));
  book.coverAt = syncAtFromJson(presentValue(obj, "coverAt"));
  const Json* initializing = presentValue(obj, "cloudInitializing");
  // Only a JSON true sets the flag. A number or a text reads as false here instead of raising a
  // type error.
  book.cloudInitializing = initializing && initializing->is_boolean() && initializing->get<bool>();
  book.serverUrl = readOptionalText(obj, "serverUrl");
  book.serverKey = readOptionalText(obj, "serverKey");
  book.tlsPin = readOptionalText(obj, "tlsPin");
  book.restrictedView = readBool(obj, "restrictedView");
  return book;
}

Json Book::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["name"] = name;
  obj["mode"] = bookModeName(mode);
  obj["baseCurrency"] = baseCurrency;
  obj["nameAt"] = nameAt;
  obj["currencyAt"] = currencyAt;
  obj["coverAt"] = coverAt;
  // Written only while true; the reader takes a missing key as false.
  if (cloudInitializing) obj["cloudInitializing"] = true;
  putNullable(obj, "serverUrl", serverUrl);
  putNullable(obj, "serverKey", serverKey);
  putNullable(obj, "tlsPin", tlsPin);
  obj["restrictedView"] = restrictedView;
  return obj;
}

Book Book::copyWith(const BookChanges& c) const {
  // An empty optional in the change set means "keep", so it cannot also mean "remove". That is why
  // the fields that may be empty have separate clear flags.
  Book copy = *this;
  if (c.name) copy.name = *c.name;
  if (c.nameAt) copy.nameAt = *c.nameAt;
  if (c.currencyAt) copy.currencyAt = *c.currencyAt;
  if (c.coverAt) copy.coverAt = *c.coverAt;
  if (c.cloudInitializing) copy.cloudInitializing = *c.cloudInitializing;
  if (c.mode) copy.mode = *c.mode;
  if (c.baseCurrency) copy.baseCurrency = *c.baseCurrency;
  if (c.serverUrl) copy.serverUrl = c.serverUrl;
  if (c.serverKey) copy.serverKey = c.serverKey;
  if (c.tlsPin) copy.tlsPin = c.tlsPin;
  if (c.restrictedView) copy.restrictedView = *c.restrictedView;
  if (c.coverPath) copy.coverPath = c.coverPath;
  if (c.coverFileId) copy.coverFileId = c.coverFileId;
  if (c.coverWant) copy.coverWant = c.coverWant;
  // The clear flags run after the assignments and therefore win: a change set with both a new
  // serverUrl and clearServer leaves address, token and pin empty.
  if (c.clearServer) {
    copy.serverUrl.reset();
    copy.serverKey.reset();
    copy.tlsPin.reset();
  }
  if (c.clearCover) copy.coverPath.reset();
  if (c.clearCoverFile) copy.coverFileId.reset();
  if (c.clearCoverWant) copy.coverWant.reset();
  return copy;
}

}  // namespace voma
