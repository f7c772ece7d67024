#pragma once
// The three small services a cloud book has beside its operations, each one signed
// request: stored objects (attachments and covers, each sealed as one box under its
// bucket's key), wake-ups of the devices that must act on a document, and the
// per-device to-do hints. None takes the per-book section.
#include <QCoro/QCoroTask>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/crypto/book_crypto.h"
#include "domain/records/book.h"

namespace voma {

class CloudSyncClient;

inline constexpr std::size_t kSyncObjectMaxBytes = 8u * 1024 * 1024;
inline constexpr std::size_t kSyncObjectMaxSealed = kSyncObjectMaxBytes + 64;
inline constexpr std::size_t kSyncWakeupMaxDevices = 32;
inline constexpr std::size_t kSyncKeepTodoMaxIds = 1000;

struct TodoHint {
  std::string docId;
  std::string kind;  // empty when the server stored none
  bool operator==(const TodoHint&) const = default;
};

// A copy of the book's bucket keys (bucket id -> base64 key).
QCoro::Task<std::map<std::string, std::string>> syncDeksOf(CloudSyncClient& client, std::string bookId);

// None on success (201); else "invalid", "too_large", "missing_server", "read",
// "connect", the reply's error word, or a failure's text ("locked").
QCoro::Task<std::optional<std::string>> putObject(CloudSyncClient& client, Book book, std::string bucketId,
                                                  std::string objectId, Bytes bytes);
// The object opened with its bucket's key; nothing on any failure.
QCoro::Task<std::optional<Bytes>> getObject(CloudSyncClient& client, Book book, std::string objectId);
// None once the object is gone (204 or 404).
QCoro::Task<std::optional<std::string>> deleteObject(CloudSyncClient& client, Book book, std::string objectId);

// Asks the server to wake the devices (valid ids only, at most 32) about a document.
// Transport failures pass to the caller.
QCoro::Task<void> wakeup(CloudSyncClient& client, Book book, std::vector<std::string> deviceIds, std::string docId,
                         std::string kind);
// The documents waiting for this device; nothing when the list is unreadable.
QCoro::Task<std::optional<std::vector<TodoHint>>> todo(CloudSyncClient& client, Book book);
// The hints of a to-do reply body: nothing unless it is an object whose "docs" is a
// list or absent; items that are no objects or have no valid "doc_id" are skipped.
std::optional<std::vector<TodoHint>> todoHintsFromReply(std::string_view text);
// Tells the server which hints to keep (valid ids only, at most 1000).
QCoro::Task<void> keepTodo(CloudSyncClient& client, Book book, std::vector<std::string> ids);

}  // namespace voma
