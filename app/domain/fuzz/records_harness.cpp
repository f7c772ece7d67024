// Every record a book stores, read from the input's JSON.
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

namespace voma::fuzz {

void fuzzRecords(std::string_view input) {
  const Json json = parseInput(input);
  if (json.is_discarded()) return;
  constexpr std::string_view kName = "records";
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
