#pragma once
// The plaintexts of the book's sync records, key by key in a fixed order: the
// push, the seeding of the outbox and the comparison with what was synced must
// all build the same text for the same record, since their digests are compared.
#include <optional>
#include <string>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

struct Account;
struct Book;
struct BookDoc;
struct Category;
struct OpRecord;
struct Tx;

// The change records that travel in the header: those of the book, and those of
// accounts no longer in the book (records of live accounts travel with them).
std::vector<OpRecord> syncHeaderRecords(const std::vector<OpRecord>& records, const std::vector<Account>& accounts);
// The change records that travel with one account: every record about it.
std::vector<OpRecord> syncAccountRecords(const std::vector<OpRecord>& records, const std::string& accountId);

// A category as the header and the catalog carry it: its JSON form without the book id.
Json syncCategoryPlain(const Category& category);

Json headerSyncPlain(const Book& book, const std::vector<Category>& categories,
                     const std::vector<OpRecord>& headerRecords);
Json coverSyncPlain(const std::optional<std::string>& fileId, std::int64_t at = 0);
Json accountSyncPlain(const Account& account, const std::vector<OpRecord>& records);
Json txSyncPlain(const Tx& tx);
Json txVoidSyncPlain(const std::string& txId, const std::vector<OpRecord>& records);
Json docSyncPlain(const BookDoc& doc);

// The accounts a transaction or void travels to: its account, and its
// to-account when it has one.
std::vector<std::string> syncTouchedAccounts(const std::string& accountId, const std::optional<std::string>& toAccountId);

}  // namespace voma
