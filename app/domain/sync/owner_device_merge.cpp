/*
 * Works the server's admin list and then the owner roster into a copy of the device list, noting
 * whether anything changed. The order matters: the admin pass adds and drops devices, and the
 * roster pass then fills in the added ones and leaves the dropped ones alone. Both passes go
 * through Working, which does the matching and the change tracking. Devices of other books pass
 * through untouched.
 */
#include "domain/sync/owner_device_merge.h"

#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/pairing/device_code.h"

namespace voma {
namespace {

// Entries are appended or replaced in place, never removed, so an index from find stays good. The
// book id is held by reference and must outlive the object.
class Working {
 public:
  Working(const std::string& bookId, std::vector<OwnerDevice> devices) : bookId_(bookId), list_(std::move(devices)) {}

  // The live device of the book with that server id or code, else a dropped one with that id.
  std::optional<std::size_t> find(const std::string& id, const std::string& code) const {
    // Lets a device known only by its code be found by its server id.
    const std::string shortCode = id.empty() ? std::string() : deviceShortCode(id);
    for (std::size_t i = 0; i < list_.size(); ++i) {
      const OwnerDevice& d = list_[i];
      if (d.bookId != bookId_ || d.dropped) continue;
      if ((!id.empty() && (d.cloudId == id || d.deviceCode == shortCode)) || (!code.empty() && d.deviceCode == code)) {
        return i;
      }
    }
    // Dropped devices are tried only after all live ones, so an old dropped entry cannot hide a
    // live one, and a code alone never finds them.
    if (id.empty()) return std::nullopt;
    for (std::size_t i = 0; i < list_.size(); ++i) {
      const OwnerDevice& d = list_[i];
      if (d.bookId == bookId_ && d.dropped && (d.cloudId == id || d.deviceCode == shortCode)) return i;
    }
    return std::nullopt;
  }

  void add(OwnerDevice device) {
    list_.push_back(std::move(device));
    changed_ = true;
  }

  void replace(std::size_t at, OwnerDevice device) {
    // An equal entry does not count as a change, so writing back what is already there leaves the
    // flag alone.
    if (list_[at] == device) return;
    list_[at] = std::move(device);
    changed_ = true;
  }

  const std::vector<OwnerDevice>& list() const { return list_; }
  OwnerDeviceMerge result() && { return {changed_, std::move(list_)}; }

 private:
  const std::string& bookId_;
  std::vector<OwnerDevice> list_;
  bool changed_ = false;
};

// Drops empty ids, this device and repeats, keeping the first order: {"a", "", "b", "a"} gives
// {"a", "b"}.
std::vector<std::string> adminSet(const std::vector<std::string>& adminIds, const std::string& selfDeviceId) {
  std::vector<std::string> set;
  for (const std::string& id : adminIds) {
    if (!id.empty() && id != selfDeviceId && std::find(set.begin(), set.end(), id) == set.end()) set.push_back(id);
  }
  return set;
}

// First each admin is added or revived, then each live device of the book that matches no admin is
// marked dropped.
void applyAdmins(Working& work, const std::string& bookId, const std::vector<std::string>& admins,
                 const std::function<std::string()>& mintId, OwnerDeviceKind adminKind) {
  for (const std::string& adminId : admins) {
    const std::string shortCode = deviceShortCode(adminId);
    const auto found = work.find(adminId, shortCode);
    if (!found) {
      // The name stays empty here; a roster entry for the same device can fill it in later.
      work.add({mintId(), bookId, shortCode, adminId, "", adminKind, false, false, 0});
      continue;
    }
    OwnerDevice listed = work.list()[*found];
    listed.cloudId = adminId;
    if (listed.deviceCode.empty()) listed.deviceCode = shortCode;
    listed.revoked = false;
    listed.dropped = false;
    work.replace(*found, std::move(listed));
  }
  // Taken after the additions, so it includes them. The loop reads this copy while replace writes
  // to the list, and the indexes agree because nothing moves.
  const std::vector<OwnerDevice> snapshot = work.list();
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const OwnerDevice& device = snapshot[i];
    if (device.bookId != bookId || device.dropped) continue;
    std::string adminId = device.cloudId;
    // A device without a server id is matched through the admins' short codes. If none fits,
    // adminId stays empty and counts as not listed, as adminSet holds no empty ids.
    if (adminId.empty()) {
      for (const std::string& id : admins) {
        if (deviceShortCode(id) == device.deviceCode) adminId = id;
      }
    }
    const bool listed = std::find(admins.begin(), admins.end(), adminId) != admins.end();
    // No clock is read: an invite expiry of 1 or more keeps the device, whether or not that time
    // has passed.
    if (listed || device.inviteExpiresAt >= 1) continue;
    OwnerDevice dropped = device;
    dropped.dropped = true;
    work.replace(i, std::move(dropped));
  }
}

void applyRosterEntry(Working& work, const std::string& bookId, const OwnerRosterEntry& entry,
                      const std::function<std::string()>& mintId) {
  const auto found = work.find(entry.id, entry.code);
  // Only the admin pass may revive a dropped device, so the entry is ignored instead of being
  // added a second time.
  if (found && work.list()[*found].dropped) return;
  const OwnerDeviceKind kind = entry.kind == "desktop" ? OwnerDeviceKind::desktop : OwnerDeviceKind::phone;
  const std::string_view trimmedCode = trimWhiteSpace(entry.code);
  // A blank code falls back to the one derived from the device id.
  const std::string code = trimmedCode.empty() ? deviceShortCode(entry.id) : std::string(trimmedCode);
  const std::string entryName(trimWhiteSpace(entry.name));
  if (!found) {
    work.add({mintId(), bookId, code, entry.id, entryName, kind, false, false, 0});
    return;
  }
  OwnerDevice known = work.list()[*found];
  known.deviceCode = code;
  known.kind = kind;
  known.cloudId = entry.id;
  // A name already present is kept, whereas code, kind and server id are overwritten by the entry.
  if (trimWhiteSpace(known.name).empty()) known.name = entryName;
  known.revoked = false;
  known.dropped = false;
  work.replace(*found, std::move(known));
}

}  // namespace

OwnerDeviceMerge mergeOwnerDevices(const std::string& bookId, const std::vector<OwnerDevice>& devices,
                                   const std::function<std::string()>& mintId, const std::string& selfDeviceId,
                                   OwnerDeviceKind adminKind, const OwnerDeviceSources& sources) {
  Working work(bookId, devices);
  // Without an admin list nothing is dropped, and roster entries are not held against one. An
  // empty list is different: it drops each live device of the book that has no invite expiry.
  if (sources.adminIds) applyAdmins(work, bookId, adminSet(*sources.adminIds, selfDeviceId), mintId, adminKind);
  for (const OwnerRosterEntry& entry : sources.roster) {
    if (entry.id.empty() || entry.id == selfDeviceId) continue;
    if (sources.adminIds &&
        std::find(sources.adminIds->begin(), sources.adminIds->end(), entry.id) == sources.adminIds->end()) {
      continue;
    }
    applyRosterEntry(work, bookId, entry, mintId);
  }
  return std::move(work).result();
}

}  // namespace voma
