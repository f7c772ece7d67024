#pragma once
// The two payloads a book is gathered into for sealing and sync: its configuration
// (book header, members, accounts, … change records) and its ledger (transactions,
// documents, entry shortcuts; the older one-piece form the vault still reads).
#include <optional>
#include <vector>

#include "domain/account.h"
#include "domain/book.h"
#include "domain/book_doc.h"
#include "domain/book_features.h"
#include "domain/category.h"
#include "domain/compose_shortcut.h"
#include "domain/doc_pipeline.h"
#include "domain/fx.h"
#include "domain/json.h"
#include "domain/merchant.h"
#include "domain/op_record.h"
#include "domain/owner_device.h"
#include "domain/permission_group.h"
#include "domain/person.h"
#include "domain/tx.h"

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
