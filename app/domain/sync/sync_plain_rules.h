#pragma once
// Small decisions over plain keys and queue keys. A plain key names one sync
// record in a book's sync state ("header", "tx:<id>:<account>", "catalog/…"); a
// queue key names the local change in the outbox it carries ("header",
// "tx:<id>", "catalog").
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace voma {

// The queue key a plain key belongs to; none for the records nobody queues
// (the owner roster, member access lists and "catalog:keys").
std::optional<std::string> syncQueueKeyOf(std::string_view plainKey);

// Whether an operation is already on the server: its digest is known and equal,
// or, with no digest known, its key was pushed (never for catalog entries).
bool syncPlainStale(std::string_view plainText, std::string_view plainKey, const std::set<std::string>& pushed,
                    const std::map<std::string, std::string>& synced);

// "catalog" counts as done at once when nothing was prepared for it and no entry was offered.
bool syncCatalogQueueDone(bool preparedCatalog, std::size_t offeredEntries);

// The face of a book (header, cover, catalog, access list, accounts) is written
// only by its owner and its managers.
bool syncSkipsFaceKey(std::string_view queueKey, bool isOwner, bool manager = false);

// Whether a member of this book capability writes the header bucket.
bool syncWritesHeader(std::string_view capability);

}  // namespace voma
