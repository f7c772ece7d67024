#pragma once
// The rows of the loaded books that more than one subsystem of the state reads or
// changes: the catalog, the open book's id, its set-up, its entries and documents, and every
// book's members, permission groups, owner devices and change history. The core
// keeps them; a subsystem reaches them through StateCore::rows() and changes only
// the rows it owns the operations of.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/book_features.h"
#include "domain/records/category.h"
#include "domain/records/compose_shortcut.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/owner_device.h"
#include "domain/records/person.h"
#include "domain/records/tx.h"

namespace voma {

struct BookRows {
  std::vector<Book> books;  // the catalog
  std::string currentBookId;
  std::vector<Account> accounts;
  std::vector<Category> categories;
  std::vector<Merchant> merchants;
  std::vector<Tx> transactions;
  std::vector<BookDoc> docs;  // the approval documents of the open book
  std::vector<ComposeShortcut> shortcuts;
  std::map<std::string, BookFx> fx;
  std::map<std::string, BookFeatures> features;
  std::vector<DocPipeline> pipelines;
  std::map<std::string, std::vector<Person>> members;  // by book
  std::vector<PermissionGroup> groups;
  std::vector<OwnerDevice> ownerDevices;
  std::map<std::string, std::vector<OpRecord>> history;  // change records by book

  // The open book's account with that id, whatever this member may see.
  const Account* openBookAccount(const std::string& accountId) const {
    const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const Account& each) {
      return each.id == accountId && each.bookId == currentBookId;
    });
    return found == accounts.end() ? nullptr : &*found;
  }
  // The open book's category with that id, else the first of another book.
  const Category* categoryFor(const std::string& id) const {
    const Category* elsewhere = nullptr;
    for (const Category& each : categories) {
      if (each.id != id) continue;
      if (each.bookId == currentBookId) return &each;
      if (!elsewhere) elsewhere = &each;
    }
    return elsewhere;
  }
  BookFx fxOf(const std::string& bookId) const {
    const auto found = fx.find(bookId);
    return found == fx.end() ? BookFx{} : found->second;
  }
  BookFeatures featuresOf(const std::string& bookId) const {
    const auto found = features.find(bookId);
    return found == features.end() ? BookFeatures{} : found->second;
  }
};

}  // namespace voma
