/*
 * Puts the application state together and takes it apart. The constructor builds the subsystems
 * over one StateHosts object and hands them each other where they cooperate; the destructor ends
 * the state's lifetime first and then removes parts that could still call back into it. The
 * remaining methods mostly work on the shared rows: lookups by book, default groups and features,
 * and the merging of change records.
 */
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"
#include "state/sync/sync_host.h"
#include "state/state_hosts.h"

#include <QSettings>
#include <algorithm>

#include "state/activity/book_activity.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/docs/doc_desk.h"
#include "state/figures/book_figures.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/setup/book_setup.h"
#include "state/docs/doc_inbox.h"
#include "state/devices/book_peers.h"
#include "state/devices/cloud_identity.h"
#include "state/devices/owner_device_desk.h"
#include "state/transfer/attachment_checks.h"
#include "state/transfer/book_rekey.h"
#include "state/transfer/book_transfers.h"
#include "state/transfer/saved_clouds.h"
#include "state/sync/files/cloud_files.h"
#include "state/user_choices.h"
#include "state/update/windows_updater.h"
#include "state/docs/doc_host.h"
#include "state/devices/device_host.h"
#include "state/owned_task.h"

namespace voma {
namespace {

// The features a book gets from the ledger until it is given its own.
BookFeatures ledgerDefaultFeatures() {
  BookFeatures features;
  features.advance = true;
  features.collect = true;
  features.reimburse = true;
  return features;
}

}  // namespace

// Members are initialised in the order the class declares them, whatever this list says, so a
// subsystem can be passed on here just when it is declared earlier. Moving a declaration in the
// header can break this.
AppState::AppState()
    : hosts_(std::make_unique<StateHosts>(*this)),
      members_(std::make_unique<BookMembers>(*hosts_)),
      catalog_(std::make_unique<BookCatalog>(*hosts_, *hosts_,
                                             *members_)),
      setup_(std::make_unique<BookSetup>(*hosts_, *members_)),
      profile_(std::make_unique<AppProfile>(*hosts_, *hosts_, *members_)),
      appLock_(std::make_unique<AppLock>(*hosts_, *hosts_, *profile_)),
      ledger_(std::make_unique<BookLedger>(*hosts_, *hosts_, *members_)),
      activity_(std::make_unique<BookActivity>(*hosts_, *members_)),
      figures_(std::make_unique<BookFigures>(*hosts_, *members_, *setup_)),
      opening_(std::make_unique<BookOpening>(*hosts_, *hosts_,
                                             *members_, *profile_)),
      savedClouds_(std::make_unique<SavedClouds>(transferState())),
      rekey_(std::make_unique<BookRekey>(transferState())),
      transfers_(std::make_unique<BookTransfers>(transferState())),
      choices_(std::make_unique<UserChoices>(*hosts_, reimbursePayees, *profile_, *appLock_)) {
  StateCore& core = *hosts_;
  DeviceHost& deviceHost = *hosts_;
  // The device subsystems are declared before members_ and catalog_, and docDesk_ before choices_,
  // so they are made in the body, where what they take already exists.
  ownerDeviceDesk_ = std::make_unique<OwnerDeviceDesk>(core, deviceHost, *members_, *catalog_);
  // The desk needs the catalog to be built, so the catalog gets its way back to the desk as a
  // callback. The raw pointer holds because ownerDeviceDesk_ is declared before catalog_ and is
  // destroyed after it.
  catalog_->setMemberDeviceRemover([desk = ownerDeviceDesk_.get()](std::string deviceId, std::string memberId) {
    return desk->removeMemberDevice(std::move(deviceId), std::move(memberId));
  });
  cloudIdentity_ = std::make_unique<CloudIdentity>(core, deviceHost, *members_);
  bookPeers_ = std::make_unique<BookPeers>(core, deviceHost, *members_, *catalog_, *ownerDeviceDesk_);
  DocHost& docHost = *hosts_;
  docDesk_ = std::make_unique<DocDesk>(core, docHost, *members_, *setup_, *ledger_, *choices_);
  inbox_ = std::make_unique<DocInbox>(core, docHost, *members_, *docDesk_, *appLock_);
  // pulledState() dereferences bookPeers_ and docDesk_ among others, so this has to stay below
  // both.
  cloudFiles_ = std::make_unique<CloudFiles>(pulledState());
  attachmentChecks_ = std::make_unique<AttachmentChecks>(transferState());
  connect(figures_.get(), &BookFigures::writeFailed, this, &AppState::writeFailed);
  updates_ = std::make_unique<WindowsUpdater>(UpdaterSetup::forThisProgram([this] { return flushPendingWrites(); }));
}
AppState::~AppState() {
  // Ended before anything is torn down, so that a coroutine resumed by the steps below stops at
  // its next check of the watch.
  lifetime_.end();
  // The ledger's commits reach the core after every step: they end with it, not
  // once the members declared after the ledger are already gone.
  ledger_.reset();
  // sync_ is shared and may outlive the state, so it is detached here.
  if (sync_) sync_->attach(nullptr);
  // An opening resumed by a member torn down below (the vault, the sync) must find
  // its watch ended, as the state's own coroutines do.
  opening_.reset();
}

const StateCore& AppState::core() const { return *hosts_; }

PulledState AppState::pulledState() {
  return {*hosts_, *hosts_, *members_, *catalog_, *bookPeers_, *docDesk_, *ledger_, *transfers_, transferProgress_};
}

Pending AppState::startTask_(std::function<QCoro::Task<>(LifeWatch alive)> work) {
  const LifeWatch alive = lifetime_.watch();
  // work moves into the closure because a coroutine lambda reads its captures from the function
  // object even after it has been suspended.
  return startOwned(alive, [alive, work = std::move(work)]() { return work(alive); });
}

Book AppState::book() const {
  if (const Book* current = bookById(currentBookId)) return *current;
  if (!books.empty()) return books.front();
  Book placeholder;
  placeholder.id = "book-missing";
  placeholder.name = "Voma";
  return placeholder;
}

// The pointer leads into books and must not be kept across a change to that vector.
const Book* AppState::bookById(const std::string& id) const {
  const auto it = std::find_if(books.begin(), books.end(), [&](const Book& each) { return each.id == id; });
  return it == books.end() ? nullptr : &*it;
}

std::vector<Category> AppState::categoriesOf(const std::string& bookId) const {
  std::vector<Category> result;
  std::copy_if(categories.begin(), categories.end(), std::back_inserter(result),
               [&](const Category& each) { return each.bookId == bookId; });
  return result;
}

void AppState::ensureLedgerDefaults() {
  std::set<std::string> withGroups;
  for (const PermissionGroup& group : rows_.groups) withGroups.insert(group.bookId);
  std::vector<PermissionGroup> groups = rows_.groups;
  // Rebuilt from the books present, so features of a book no longer listed drop out, while its
  // groups stay. A joined book without stored features gets no entry, and no groups are made up
  // for it.
  std::map<std::string, BookFeatures> features;
  for (const Book& each : books) {
    const bool joined = joinedBooks_.contains(each.id);
    if (!withGroups.contains(each.id) && !joined) {
      const auto seeded = seedPermGroups(each.id);
      groups.insert(groups.end(), seeded.begin(), seeded.end());
      withGroups.insert(each.id);
    }
    const auto known = rows_.features.find(each.id);
    if (known != rows_.features.end()) {
      features[each.id] = known->second;
    } else if (!joined) {
      features[each.id] = ledgerDefaultFeatures();
    }
  }
  // The copy above can only have grown, so a different size means that groups were seeded and the
  // id mark has to be told.
  if (groups.size() != rows_.groups.size()) markIdsStale();
  rows_.groups = std::move(groups);
  rows_.features = std::move(features);
  members_->migrateGrantsToGroups();
}

bool AppState::keepOps(const std::string& bookId, const std::vector<OpRecord>& records) {
  if (bookId.empty() || records.empty()) return false;
  const auto existing = rows_.history.find(bookId);
  std::vector<OpRecord> history = existing == rows_.history.end() ? std::vector<OpRecord>{} : existing->second;
  // Holds the ids of the history and those added from this batch. With a and b stored, a batch of
  // b, c, c appends c once.
  std::set<std::string> seen;
  for (const OpRecord& record : history) seen.insert(record.id);
  bool appended = false;
  for (const OpRecord& record : records) {
    if (record.id.empty() || !seen.insert(record.id).second) continue;
    history.push_back(record);
    appended = true;
  }
  if (!appended) return false;
  // Stored only now, so a batch without news leaves the history untouched and creates no empty
  // entry for the book.
  rows_.history[bookId] = std::move(history);
  return true;
}

}  // namespace voma
