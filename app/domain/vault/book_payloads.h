#pragma once
// The two payloads a book is gathered into for sealing and sync: its configuration
// (book header, members, accounts, … change records) and its ledger (transactions,
// documents, entry shortcuts; the older one-item form the vault still reads).
#include <optional>
#include <vector>

#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/access/book_doc.h"
#include "domain/records/book_features.h"
#include "domain/records/category.h"
#include "domain/records/compose_shortcut.h"
#include "domain/access/doc_pipeline.h"
#include "domain/money/fx.h"
#include "domain/common/json.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/owner_device.h"
#include "domain/access/permission_group.h"
#include "domain/records/person.h"
#include "domain/records/tx.h"

namespace voma {

struct BookConfigPayload {
  Book book;
  std::vector<Person> members;
  std::vector<Account> accounts;
  std::vector<Merchant> merchants;
  std::vector<OwnerDevice> ownerDevices;
  std::vector<PermissionGroup> permGroups;
  std::vector<DocPipeline> pipelines;
  BookFeatures features;  // a stored value that is no object reads as the defaults
  std::optional<std::vector<Category>> categories;  // absent in older books
  BookFx fx;
  std::vector<OpRecord> records;

  static BookConfigPayload fromJson(const Json& obj);
  Json toJson() const;
};

struct BookLedgerPayload {
  std::vector<Tx> transactions;
  std::vector<BookDoc> bookDocs;
  std::vector<ComposeShortcut> shortcuts;

  static BookLedgerPayload fromJson(const Json& obj);
  Json toJson() const;
};

}  // namespace voma
