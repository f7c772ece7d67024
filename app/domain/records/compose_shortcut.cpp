/*
 * Converts a saved entry template to and from JSON, key by key. The type travels as its name and
 * the amount as a whole number of cents, so 12.50 is stored as 1250.
 */
#include "domain/records/compose_shortcut.h"

#include "domain/common/json_read.h"

namespace voma {

ComposeShortcut ComposeShortcut::fromJson(const Json& obj) {
  ComposeShortcut shortcut;
  shortcut.id = readText(obj, "id");
  shortcut.bookId = readText(obj, "bookId");
  shortcut.name = readText(obj, "name");
  shortcut.type = readEnum(obj, "type", kTxTypeNames, TxType::expense);
  shortcut.amountCents = readInt(obj, "amountCents");
  shortcut.categoryId = readOptionalText(obj, "categoryId");
  shortcut.accountId = readOptionalText(obj, "accountId");
  shortcut.toAccountId = readOptionalText(obj, "toAccountId");
  shortcut.note = readText(obj, "note");
  return shortcut;
}

Json ComposeShortcut::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["name"] = name;
  obj["type"] = txTypeName(type);
  // Written even when 0, which stands for no amount.
  obj["amountCents"] = amountCents;
  // The references are carried as they stand; neither direction compares them with the type.
  putNullable(obj, "categoryId", categoryId);
  putNullable(obj, "accountId", accountId);
  putNullable(obj, "toAccountId", toAccountId);
  obj["note"] = note;
  return obj;
}

}  // namespace voma
