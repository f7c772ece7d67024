// Every record a book stores, read from the input's JSON; and transactions read
// straight from the input's text, as the vault's rows are, the same as from its JSON.
#include <optional>
#include <string>
#include <typeinfo>

#include "domain/access/book_doc.h"
#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/fuzz/round_trip.h"
#include "domain/pairing/member_device.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/book_features.h"
#include "domain/records/category.h"
#include "domain/records/compose_shortcut.h"
#include "domain/records/local_profile.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "domain/records/reimburse_payee.h"
#include "domain/records/tx.h"
#include "domain/records/tx_text_reader.h"

namespace voma::fuzz {
namespace {

// A transaction read, in words: written back, none, or the failure and its message.
template <class Read>
std::string outcomeOf(Read read) {
  try {
    const std::optional<Tx> tx = read();
    return tx ? tx->toJson().dump() : "none";
  } catch (const std::exception& error) {
    // The exception's actual type is part of the outcome, so two readers that fail with the same
    // message but different types still count as different.
    return std::string(typeid(error).name()) + ": " + error.what();
  }
}

// Reads the same input by both routes and compares the outcomes as text. A refusal is fine as long
// as both routes refuse alike, down to the message.
void readTxStraight(std::string_view name, std::string_view input, const Json& json) {
  const std::string throughTree = outcomeOf([&]() -> std::optional<Tx> {
    // A discarded parse is not an object either, so for broken JSON, as for a plain number or
    // array, the text reader is expected to answer none rather than throw.
    if (!json.is_object()) return std::nullopt;
    return Tx::fromJson(json);
  });
  // The reader gets a view of the input's own length, with the padding as readable memory behind
  // it. The padding is appended before the view is taken, because growing the string may move its
  // buffer.
  std::string padded(input);
  padded.append(kJsonTextPadding, ' ');
  TxTextReader reader;
  const std::string straight = outcomeOf([&] { return reader.read(std::string_view(padded.data(), input.size())); });
  if (straight != throughTree) {
    broken(name, "a Tx read straight from the text (" + straight + ") differs from its JSON's (" + throughTree + ")");
  }
}

}  // namespace

void fuzzRecords(std::string_view input) {
  constexpr std::string_view kName = "records";
  const Json json = parseInput(input);
  // This runs before the discarded check, so that text which is no JSON at all also reaches the
  // straight reader.
  readTxStraight(kName, input, json);
  if (json.is_discarded()) return;
  // The same JSON is offered to each type in turn. A type that refuses it just returns from
  // readBack, so the ones after it still get their try.
  readBack<Tx>(kName, "Tx", json);
  readBack<TxFile>(kName, "TxFile", json);
  readBack<OpRecord>(kName, "OpRecord", json);
  readBack<Book>(kName, "Book", json);
  readBack<BookFeatures>(kName, "BookFeatures", json);
  readBack<Account>(kName, "Account", json);
  readBack<Category>(kName, "Category", json);
  readBack<Merchant>(kName, "Merchant", json);
  readBack<Person>(kName, "Person", json);
  readBack<MemberDevice>(kName, "MemberDevice", json);
  readBack<OwnerDevice>(kName, "OwnerDevice", json);
  readBack<PermissionGroup>(kName, "PermissionGroup", json);
  readBack<BookDoc>(kName, "BookDoc", json);
  readBack<BookDocEvent>(kName, "BookDocEvent", json);
  readBack<DocPipeline>(kName, "DocPipeline", json);
  readBack<DocStep>(kName, "DocStep", json);
  readBack<ComposeShortcut>(kName, "ComposeShortcut", json);
  readBack<ReimbursePayee>(kName, "ReimbursePayee", json);
  readBack<LocalProfile>(kName, "LocalProfile", json);
  readBack<SavedCloud>(kName, "SavedCloud", json);
}

}  // namespace voma::fuzz
