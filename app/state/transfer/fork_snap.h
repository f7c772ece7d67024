#pragma once
// What the state held for one book before it moved to a fresh id, so that a
// failed move puts the book back exactly as it was. Only that book's entries are
// kept and restored: other books may change while the move waits, and keep
// their changes.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/crypto/book_crypto.h"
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
#include "state/pending.h"
#include "state/transfer/transfer_host.h"

namespace voma {

struct ForkSnap {
  std::string bookId;
  Book book;
  std::vector<Account> accounts;
  std::vector<Category> categories;
  std::vector<Merchant> merchants;
  std::vector<Tx> transactions;
  std::vector<OwnerDevice> ownerDevices;
  std::vector<PermissionGroup> permGroups;
  std::vector<DocPipeline> pipelines;
  std::vector<BookDoc> bookDocs;
  std::vector<ComposeShortcut> shortcuts;
  std::optional<std::vector<Person>> members;
  std::optional<BookFeatures> features;
  std::optional<BookFx> fx;
  std::optional<std::vector<OpRecord>> records;
  std::optional<Bytes> bmk;
  std::optional<std::int64_t> revConfig;
  std::optional<std::int64_t> revLedger;
  std::optional<bool> bookBio;
  std::optional<std::int64_t> graceSec;
  std::optional<bool> destroyOnFail;
  std::optional<std::int64_t> failCount;
  std::optional<std::int64_t> lockUntil;
  std::optional<std::string> actor;
  std::optional<Pending> persistTail;
  std::optional<std::map<std::string, std::set<std::string>>> unreadable;
  std::optional<std::vector<std::pair<std::string, std::string>>> grantedCaps;
  bool pinOn = false;
  bool loaded = false;
  bool modeKnown = false;
  bool joined = false;
  bool membersHydrated = false;

  // The book's entries come copied (book_entries_copy.h): a whole book is too
  // many to copy in the turn that takes the rest.
  static ForkSnap capture(TransferState& state, const std::string& bookId, std::vector<Tx> entries);
  // Puts the book back under its old id, dropping whatever carries the new one.
  // The kept entries move back in place.
  void restore(TransferState& state, const std::string& newId);

 private:
  // Calls rows, then entries, with each per-book row list and per-book map of the
  // state and the field here that keeps it: capture and restore walk one list.
  template <class Snap, class Rows, class Entries>
  static void pairUp(Snap& snap, TransferState& state, Rows&& rows, Entries&& entries);
};

}  // namespace voma
