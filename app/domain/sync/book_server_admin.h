#pragma once
// The book as a list of registered devices on its server: reserving its id when a
// book is published, reading the device list, taking a device off, leaving the
// book with a successor and deleting it. Each is one signed request (two for an
// id already taken); none takes the book's exclusive section.
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/pairing/device_code.h"
#include "domain/pairing/member_device.h"
#include "domain/records/book.h"
#include "domain/sync/server_book_keys.h"

namespace voma {

class CloudSyncClient;

using SyncWord = std::optional<std::string>;

// Creates the book on the server for this device. None once the id is this
// book's (also when an earlier attempt of this device made it); "exists" when
// another device holds it; else "missing_server", "invalid_book", "locked", the
// server's word or a failure's text.
QCoro::Task<SyncWord> reserveBookSlot(CloudSyncClient& client, std::string bookId, std::string createToken,
                                      std::string pin, std::string server);

// Every device id of the book; nothing when the list cannot be read.
QCoro::Task<std::optional<std::vector<std::string>>> bookDeviceIds(CloudSyncClient& client, Book book);

// The book's other administrator devices whose listed keys match a card held for
// the book: only those may be handed the owner's keys. Empty on any failure.
QCoro::Task<std::vector<DeviceCard>> adminPeers(CloudSyncClient& client, Book book, KnownDeviceKeys known);

// The book's administrator device ids other than this device's; nothing when the
// list cannot be read. The callbacks get every device id and the invitations' states.
QCoro::Task<std::optional<std::vector<std::string>>> ownerAdminIds(
    CloudSyncClient& client, Book book, std::function<void(std::set<std::string>)> onDeviceIds = {},
    std::function<void(std::map<std::string, InviteState>)> onInviteStates = {});
std::optional<std::vector<std::string>> ownerAdminIdsFromBody(std::string_view body, const std::string& me);
// The invitation of every listed device that has one; nothing when the body is no
// object with a device list. An expiry that is no date counts as 0.
std::optional<std::map<std::string, InviteState>> inviteStatesFromBody(std::string_view body);

// None once the device, the membership or the book is gone on the server (a 404 counts as done).
QCoro::Task<SyncWord> removeBookDevice(CloudSyncClient& client, Book book, std::string deviceId);
QCoro::Task<SyncWord> leaveBook(CloudSyncClient& client, Book book, std::string successor);
// Also forgets the book's sync state on this device.
QCoro::Task<SyncWord> deleteRemoteBook(CloudSyncClient& client, Book book);

// The server's owner device as last noted in the book's sync state.
QCoro::Task<std::optional<std::string>> recordedOwner(CloudSyncClient& client, std::string bookId);

}  // namespace voma
