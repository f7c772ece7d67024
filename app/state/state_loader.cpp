/*
 * Builds an AppState at start-up from the preferences and the vault. AppState::load opens both,
 * drops data of an older layout, joins the sync, cloud and view objects to a new state, and hands
 * the vault and the catalog text to StateLoader. From there loadWith takes one of two paths: a
 * catalog text restores the books and their revision counters, while without one the older
 * preferences are read and everything is written to the vault. Both paths then load the sync
 * indexes and baselines before syncing starts. After a suspension the loader checks its life watch
 * before it touches the state again.
 */
#include <QDebug>
#include <QPointer>
#include <QSettings>
#include <regex>

#include "domain/common/clock.h"
#include "domain/common/json_read.h"
#include "domain/names/category_presets.h"
#include "domain/crypto/secret_store.h"
#include "domain/sync/server_book_keys.h"
#include "domain/sync/sync_locked.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/app_state.h"
#include "state/figures/book_figures.h"
#include "state/catalog/book_opening.h"
#include "state/members/book_members.h"
#include "state/devices/book_peers.h"
#include "state/app_state_sync_host.h"
#include "state/docs/doc_desk.h"
#include "state/docs/doc_inbox.h"
#include "state/sync/cloud_coordination.h"
#include "state/sync/files/state_round_files.h"
#include "state/user_choices.h"
#include "state/preferences.h"
#include "state/sync/server_cloud_sync.h"
#include "state/transfer/book_transfers.h"

namespace voma {
namespace {

// Raising this number makes load() wipe the vault and remove the listed preferences wherever a
// smaller one is stored, so a change that should keep the data needs a migration of its own.
constexpr int kDataRevision = 2;
constexpr std::int64_t kOwnColor = 0xff1b4d3e;
const char* const kDemoBookIds[] = {"book-daily", "book-trip"};
constexpr std::string_view kDeviceCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

QString key(const char* name) { return QString::fromLatin1(name); }

// A catalog whose books are only the two demonstration books.
bool isDemoCatalog(const std::optional<std::string>& text) {
  // An absent or empty text is no demo catalog. This matters because a true answer leads load() to
  // wipe the vault.
  if (!text || text->empty()) return false;
  try {
    const Json obj = Json::parse(*text);
    if (!obj.is_object()) return false;
    const auto list = obj.find("books");
    if (list == obj.end() || !list->is_array() || list->empty()) return false;
    std::set<std::string> ids;
    for (const Json& item : *list) {
      // Items without a text id are passed over and do not stop the catalog from counting as a
      // demo.
      if (item.is_object() && item.contains("id") && item["id"].is_string()) ids.insert(item["id"].get<std::string>());
    }
    // all_of is true for an empty set, so without this line a catalog with no readable id would
    // count as a demo and be wiped.
    if (ids.empty()) return false;
    // One of the two is enough: "book-trip" alone is a demo catalog, "book-trip" beside "b1" is
    // not.
    return std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return id == "book-daily" || id == "book-trip"; });
  } catch (const std::exception&) {
    return false;
  }
}

// Whether a catalog text lists at least one book with an id; the two
// demonstration books do not count, they are dropped on reading.
bool namesBooks(const std::optional<std::string>& text) {
  if (!text || text->empty() || isDemoCatalog(text)) return false;
  // Parsing without exceptions gives a discarded value for bad text, which is no object and so
  // ends in false on the next line.
  const Json obj = Json::parse(*text, nullptr, false);
  if (!obj.is_object()) return false;
  const auto list = obj.find("books");
  if (list == obj.end() || !list->is_array()) return false;
  return std::any_of(list->begin(), list->end(), [](const Json& item) {
    if (!item.is_object()) return false;
    const auto id = item.find("id");
    return id != item.end() && id->is_string() && !id->get_ref<const std::string&>().empty();
  });
}

QCoro::Task<> forgetDemoBooks(BookStore& vault, SyncCoordination& sync) {
  // This takes no book id and empties the whole vault, so call it only when nothing in there is to
  // be kept. The loop below then has the sync side forget the two demo books by id.
  vault.wipeAll();
  for (const char* id : kDemoBookIds) {
    std::string bookId = id;
    co_await sync.forgetBook(std::move(bookId));
  }
}

// "2024-03-05T10:20:30.123456", with the time, seconds and fraction optional.
std::optional<TimePoint> parseLocalDateTime(const std::string& text) {
  // Static, so the pattern is compiled once. The time group is optional as a whole: "2024-03-05"
  // matches and gives midnight, while "2024-03-05T10" does not match, because minutes must follow
  // the hour.
  static const std::regex pattern(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?)?$)");
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) return std::nullopt;
  // stoi cannot fail here: a matched group holds only digits, six at the most, and an unmatched
  // one gives 0.
  auto field = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  LocalTime local{field(1), field(2), field(3), field(4), field(5), field(6), 0, 0};
  if (m[7].matched) {
    std::string fraction = m[7].str();
    // The digits are a decimal fraction, so they are padded on the right: "5" becomes "500000",
    // half a second, and "123" becomes 123000 microseconds.
    fraction.resize(6, '0');
    local.microsecond = std::stoi(fraction);
  }
  // The pattern checks only the number of digits, so a month of 13 or an hour of 24 gets this far
  // and is refused here.
  if (local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 || local.hour > 23 ||
      local.minute > 59 || local.second > 59) {
    return std::nullopt;
  }
  return Clock::fromLocal(local);
}

// Treats a null value like a missing one. The pointer leads into obj and is valid only while obj
// lives unchanged.
const Json* present(const Json& obj, const char* name) {
  const auto it = obj.find(name);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// A value that is not text is written out as JSON, so the number 7 becomes "7".
std::string asText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// A JSON list of records from a preference; throws when the text is no such list.
template <class Row>
std::vector<Row> readRowList(QSettings& preferences, const char* name) {
  // The text is dereferenced without a test, so the caller must have made sure that the preference
  // exists, as hasText does.
  const Json list = Json::parse(*readPreferenceText(preferences, key(name)));
  if (!list.is_array()) throw std::runtime_error("not a list");
  std::vector<Row> rows;
  for (const Json& item : list) {
    // An item that is no object is skipped, but an exception from fromJson leaves the function and
    // costs the whole list.
    if (item.is_object()) rows.push_back(Row::fromJson(item));
  }
  return rows;
}

bool hasText(QSettings& preferences, const char* name) {
  const auto text = readPreferenceText(preferences, key(name));
  return text && !text->empty();
}

// Runs one step of reading older data; a failure leaves that step's field as it was.
template <class Step>
void guarded(const char* what, Step step) {
  // A field stays as it was only because the steps build their result first and assign it last; a
  // new step must keep to that order.
  try {
    step();
  } catch (const std::exception& e) {
    qDebug().noquote() << "voma load: older" << what << "not read:" << e.what();
  }
}

}  // namespace

// Start-up: what load() reads and in which order. It fills a state that no screen
// sees yet, so it reaches the state's members directly.
class StateLoader {
 public:
  explicit StateLoader(AppState& state) : s_(state) {}

  static std::shared_ptr<CloudSync> serverCloud(const AppState& state, std::shared_ptr<SecretStore> secrets);
  // The placeholders shown before anything is read.
  void seedShell();
  QCoro::Task<> loadWith(std::unique_ptr<BookStore> vault, std::optional<std::string> catalogText);

 private:
  Person selfAsOwner() const;
  void seedCategories();
  void applyPrefsShell();
  void loadLocks();
  void mintLocalIdentity();
  void openCatalog(const std::string& text);
  Book bookFromCatalog(const Json& item);
  QCoro::Task<> dropLocalCloudTrail();
  void loadShortcuts();
  void loadLedger();
  void noteSeededBooks();
  QCoro::Task<> migrateToVault();

  AppState& s_;
};

Person StateLoader::selfAsOwner() const {
  Person me;
  // The owner carries the device id, which is how mintLocalIdentity later finds the entries whose
  // device code it has to replace.
  me.id = s_.device.deviceId;
  me.name = s_.device.name;
  me.deviceCode = s_.device.deviceCode;
  me.kind = DeviceKind::human;
  me.role = MemberRole::owner;
  me.color = kOwnColor;
  me.icon = "user";
  return me;
}

void StateLoader::seedShell() {
  // The device record has to be filled before selfAsOwner() copies from it on the next line.
  s_.device = DeviceProfile{"我", "CQFU-6F4L-0VNW", "p-me"};
  s_.rows_.members[""] = {selfAsOwner()};
  s_.figures_->dashCards = defaultDashCards();
  s_.figures_->month = Clock::now();
  seedCategories();
}

void StateLoader::seedCategories() {
  // Built aside and swapped in whole, so a second run does not double the categories.
  std::vector<Category> seeded;
  for (const Book& each : s_.books) {
    const auto presets = attachLevel1(catalogCategories(each.id));
    seeded.insert(seeded.end(), presets.begin(), presets.end());
  }
  s_.categories = std::move(seeded);
  // The categories have just been replaced, so what is known of the ids in use no longer fits.
  s_.markIdsStale();
}

// The sync client sees the app lock as the state holds it at each call.
std::shared_ptr<CloudSync> StateLoader::serverCloud(const AppState& state, std::shared_ptr<SecretStore> secrets) {
  // Keys are handed only to devices whose cards the book's members hold.
  // The client may still be in a round when the state goes away: a gone state
  // knows no device and holds the lock shut.
  auto bookKeys = std::make_shared<ServerBookKeys>();
  bookKeys->setKnownDevices([self = QPointer<const AppState>(&state)](const std::string& bookId) {
    return self ? self->bookPeers().knownDevices(bookId) : KnownDeviceKeys{};
  });
  return std::make_shared<ServerCloudSync>(
      std::move(secrets),
      [self = QPointer<const AppState>(&state)] {
        if (!self) throw SyncLocked();
        return SyncAppLock{self->appLock_->on, self->appLock_->appKey()};
      },
      std::move(bookKeys));
}

QCoro::Task<std::unique_ptr<AppState>> AppState::load(AppStateEnv env) {
  OpenedPreferences opened = openPreferences(env.preferencesFile);
  std::unique_ptr<QSettings> prefs = std::move(opened.settings);
  auto sync = env.sync ? env.sync : std::make_shared<CloudCoordination>();
  // A catalog of the current layout that names books says their rows are stored:
  // without a vault file they are lost, not new.
  const bool vaultExpected = prefs->value(key("data_rev")).toInt() >= kDataRevision &&
                             namesBooks(readPreferenceText(*prefs, key("book_catalog")));
  std::unique_ptr<BookStore> vault;
  if (env.vaultPaths) {
    std::shared_ptr<SecretStore> secrets = env.secrets;
    // The platform's secret store stands in when the caller brings none.
    if (!secrets) secrets = vomaSecretStore();
    vault = co_await BookStore::open(std::move(secrets), *env.vaultPaths, vaultExpected);
  } else {
    vault = co_await BookStore::open(vaultExpected);
  }

  // Data of older revisions is dropped once; a vault that already holds rows is of
  // the current layout even when the revision mark itself went missing.
  const QVariant storedRev = prefs->value(key("data_rev"));
  // A stored mark of 2 keeps the data and a mark of 1 drops it. A missing mark counts as 0 and
  // drops it too, unless the vault holds rows, in which case the mark is written again and the
  // data stays.
  int dataRev = storedRev.isValid() ? storedRev.toInt() : 0;
  if (!storedRev.isValid() && vault->hasRows()) {
    dataRev = kDataRevision;
    writePreference(*prefs, key("data_rev"), kDataRevision);
  }
  if (dataRev < kDataRevision) {
    co_await forgetDemoBooks(*vault, *sync);
    // The catalog is among the names removed, so the read further down finds none and loadWith
    // takes the path without a catalog.
    for (const char* name : {"book_catalog", "compose_shortcuts", "perm_groups", "doc_pipelines", "book_docs",
                             "book_features", "member_perms", "book_locks", "sync_fail_notices", "cloud_reached"}) {
      removePreference(*prefs, key(name));
    }
    // Written after the cleaning: if the start breaks off before this, the next one still sees the
    // older mark and cleans again.
    writePreference(*prefs, key("data_rev"), kDataRevision);
  }

  // Read only now, because the step above may have removed it.
  std::optional<std::string> catalog = readPreferenceText(*prefs, key("book_catalog"));
  // Catches a demo catalog that carries the current mark and so passed the revision test.
  // Resetting the text sends loadWith down the path without a catalog.
  if (isDemoCatalog(catalog)) {
    co_await forgetDemoBooks(*vault, *sync);
    removePreference(*prefs, key("book_catalog"));
    catalog.reset();
  }

  std::unique_ptr<AppState> state(new AppState());
  state->prefs_ = std::move(prefs);
  state->prefsDamagedNotice_ = opened.damaged;
  state->sync_ = std::move(sync);
  // The sync object is shared and may outlast the state; once the state is gone, the check answers
  // false.
  state->sync_->setServerBookCheck(
      [self = QPointer<AppState>(state.get())](const std::string& bookId) { return self && self->livesOnServer_(bookId); });
  // A cloud client from the caller is used as it is; otherwise one is built that reads the app
  // lock and the known devices from this state.
  state->cloud_ = env.cloud ? env.cloud : StateLoader::serverCloud(*state, env.secrets ? env.secrets : vomaSecretStore());
  auto host = std::make_unique<StateSyncHost>(*state);
  // The file steps go in while the host is still held here, before it is moved into the state and
  // attached.
  host->setFileSteps(std::make_unique<StateRoundFiles>(*state->cloudFiles_));
  state->syncHost_ = std::move(host);
  // Only a plain pointer is passed on; syncHost_ keeps the ownership.
  state->sync_->attach(state->syncHost_.get());
  // Without views of the caller's, the state's own inbox answers; the state owns it.
  state->views_ = env.views ? env.views : std::shared_ptr<LedgerViews>(std::shared_ptr<LedgerViews>(), state->inbox_.get());
  StateLoader loader(*state);
  // Has to run before loadWith, which replaces the placeholder device code in the members seeded
  // here.
  loader.seedShell();
  co_await loader.loadWith(std::move(vault), std::move(catalog));
  co_return state;
}

QCoro::Task<> StateLoader::loadWith(std::unique_ptr<BookStore> vault, std::optional<std::string> catalog) {
  const LifeWatch alive = s_.lifetime_.watch();
  // A missing text and an empty one both count as no catalog.
  const bool hasCatalog = catalog && !catalog->empty();
  if (!hasCatalog) mintLocalIdentity();
  // The vault must be in place before either path runs: openCatalog asks it for revision marks and
  // migrateToVault writes to it.
  s_.store_ = std::move(vault);
  applyPrefsShell();
  loadLocks();
  s_.members_->loadActors();
  co_await s_.profile_->loadStored();
  alive.check();
  co_await s_.profile_->ensureGivenName();
  alive.check();
  if (hasCatalog) {
    openCatalog(*catalog);
    // Needs the modes that openCatalog has just read, since it picks the books by mode.
    co_await dropLocalCloudTrail();
    alive.check();
    co_await s_.bindCloudIdentity_();
    alive.check();
  } else {
    loadShortcuts();
    loadLedger();
    noteSeededBooks();
    co_await s_.bindCloudIdentity_();
    alive.check();
    co_await migrateToVault();
    alive.check();
    // The other books are let go only after migrateToVault has written them.
    s_.releaseOthers_(s_.currentBookId);
  }
  co_await s_.transfers_->loadIndex();
  alive.check();
  co_await s_.sync_->loadBookTransferIndex();
  alive.check();
  co_await s_.sync_->loadSyncBaselines();
  alive.check();
  // Stamping and syncing wait until the transfer index and the baselines are loaded, so that a
  // first round does not start without them.
  s_.sync_->stampCatalogEdits(s_.currentBookId, true);
  s_.sync_->syncIfEntered(s_.currentBookId);
  s_.sync_->startSyncTick();
  s_.started_ = true;
  s_.views_->refreshTodo(false);
}

void StateLoader::applyPrefsShell() {
  QSettings& prefs = *s_.prefs_;
  s_.profile_->loadAppearance();
  s_.sync_->loadFromPreferences(prefs);
  s_.views_->loadFromPreferences(prefs);
  s_.docDesk_->loadFromPreferences(prefs);
  s_.choices_->loadFromPreferences(prefs);

  const auto cardsText = readPreferenceText(prefs, key("dash_cards"));
  // Without stored cards the defaults from seedShell stay. Nothing has changed then, so the ids
  // need no new marking either.
  if (!cardsText || cardsText->empty()) return;
  try {
    const std::vector<DashCard> read = readRowList<DashCard>(prefs, "dash_cards");
    // An empty stored list also gives the default cards.
    s_.figures_->dashCards = read.empty() ? defaultDashCards() : splitTodayDash(read);
    Json readJson = Json::array();
    for (const DashCard& card : read) readJson.push_back(card.toJson());
    Json keptJson = Json::array();
    for (const DashCard& card : s_.figures_->dashCards) keptJson.push_back(card.toJson());
    // Written back only when the kept cards differ from those read, for example after a split or
    // when defaults replaced an empty list; an ordinary start writes nothing.
    if (readJson != keptJson) s_.figures_->persistDash();
  } catch (const std::exception&) {
    // An unreadable list is replaced in memory and not written back from here.
    s_.figures_->dashCards = defaultDashCards();
  }
  s_.markIdsStale();
}

void StateLoader::loadLocks() {
  // The locks are read before the catalog because openCatalog asks isLocked() before it arms the
  // current book.
  s_.pinLocks_.read(*s_.prefs_);
  s_.appLock_->load();
}

void StateLoader::mintLocalIdentity() {
  const Bytes bytes = BookCrypto::randomBytes(8);
  std::string code = "VOMA-";
  // Eight bytes give eight characters in two groups of four, with a dash put in before index 4.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4) code += '-';
    // The alphabet has 32 characters and 256 is a multiple of 32, so the remainder favours no
    // character: byte 33 gives index 1, the letter B.
    code += kDeviceCodeAlphabet[bytes[i] % kDeviceCodeAlphabet.size()];
  }
  s_.device.deviceCode = code;
  // Member entries made earlier hold a copy of the placeholder code, so those of this device have
  // to be changed along with the device record.
  for (auto& [bookId, members] : s_.rows_.members) {
    for (Person& member : members) {
      if (member.id == s_.device.deviceId) member.deviceCode = code;
    }
  }
}

// Each part is read on its own: a bad value or a bad book item is skipped instead
// of costing the s_.books around it, and the stored text is kept aside before any
// later write replaces it.
void StateLoader::openCatalog(const std::string& text) {
  bool damaged = false;
  std::vector<Book> read;
  std::optional<std::string> storedCurrent;
  try {
    const Json obj = Json::parse(text);
    if (!obj.is_object()) throw std::runtime_error("not an object");
    if (const Json* seq = present(obj, "seq")) {
      // A seq of another type marks the catalog as damaged and leaves the counter as it was.
      if (seq->is_number_integer()) {
        s_.seq_ = seq->get<std::int64_t>();
      } else {
        damaged = true;
      }
    }
    const Json* monthText = present(obj, "month");
    if (monthText && !monthText->is_string()) damaged = true;
    const auto parsed = monthText && monthText->is_string() ? parseLocalDateTime(monthText->get<std::string>())
                                                            : std::nullopt;
    // A missing month, or one that cannot be read, falls back to the present time.
    s_.figures_->month = parsed.value_or(Clock::now());
    if (const Json* list = present(obj, "books")) {
      if (!list->is_array()) damaged = true;
      // If "books" is no array the loop runs over an empty one, so the rest of the catalog is
      // still read.
      for (const Json& item : list->is_array() ? *list : Json::array()) {
        if (!item.is_object()) continue;
        try {
          // bookFromCatalog throws on a field of the wrong type; that book is left out and the
          // loop goes on with the next.
          read.push_back(bookFromCatalog(item));
        } catch (const std::exception&) {
          damaged = true;
        }
      }
    }
    if (const Json* current = present(obj, "currentBookId")) {
      if (current->is_string()) {
        storedCurrent = current->get<std::string>();
      } else {
        damaged = true;
      }
    }
  } catch (const std::exception&) {
    // Reached when the text is no JSON object at all. The lists are then still empty, and the code
    // below goes on with no books.
    damaged = true;
  }
  s_.books = std::move(read);
  s_.markIdsStale();
  for (const Book& each : s_.books) {
    // Takes up the revision counters where the vault left them: with a stored config mark of 6,
    // the next config write passes 7. Without this, the count would start again at 1.
    const RevisionMarks marks = s_.store_->revisionMarks(each.id);
    if (marks.config > 0 || marks.ledger > 0) {
      s_.revConfig_[each.id] = marks.config;
      s_.revLedger_[each.id] = marks.ledger;
    }
  }
  s_.currentBookId = storedCurrent.value_or(s_.books.empty() ? std::string() : s_.books.front().id);
  // The stored id may name a book that was not read. With books "b1" and "b2" and a stored "b9",
  // "b1" becomes the current one.
  if (!s_.bookById(s_.currentBookId) && !s_.books.empty()) s_.currentBookId = s_.books.front().id;
  // Until more is known, the current book's member list holds only this device as its owner.
  s_.rows_.members[s_.currentBookId] = {selfAsOwner()};
  // The current book is only marked here; the shell opens it after the first frame.
  if (!s_.isLocked() && !s_.currentBookId.empty()) s_.opening_->arm(s_.currentBookId);
  if (damaged) {
    s_.catalogDamaged_ = true;
    qWarning() << "voma load: the book catalog was not read in full; its text is kept aside";
    // Overwrites a text kept aside by an earlier damaged start.
    writePreference(*s_.prefs_, key("book_catalog_unreadable"), QString::fromStdString(text));
  }
}

Book StateLoader::bookFromCatalog(const Json& item) {
  // The types are checked before anything is read, so a book is either taken whole or refused. A
  // missing or null field passes this check.
  for (const char* name : {"id", "name", "cover", "coverFile", "coverWant", "mode"}) {
    if (const Json* value = present(item, name); value && !value->is_string()) {
      throw RecordTypeError(std::string("catalog item field ") + name + " is no text");
    }
  }
  Book each;
  each.id = readText(item, "id");
  each.name = readText(item, "name");
  each.coverPath = readOptionalText(item, "cover");
  each.coverFileId = readOptionalText(item, "coverFile");
  each.coverWant = readOptionalText(item, "coverWant");
  const std::string mode = readText(item, "mode");
  // Both "private" and "cloud" give the private mode, and any other word gives local. Only the
  // three words listed count as known, so "shared" becomes local without being entered in
  // modeKnown_.
  const bool known = mode == "private" || mode == "cloud" || mode == "local";
  each.mode = mode == "private" || mode == "cloud" ? BookMode::private_ : BookMode::local;
  if (known && !each.id.empty()) s_.modeKnown_.insert(each.id);
  return each;
}

QCoro::Task<> StateLoader::dropLocalCloudTrail() {
  const LifeWatch alive = s_.lifetime_.watch();
  // The ids are gathered first because s_.books could change while the loop below is suspended,
  // which would break an iteration over it.
  std::vector<std::string> local;
  for (const Book& each : s_.books) {
    if (each.mode == BookMode::local) local.push_back(each.id);
  }
  for (const std::string& id : local) {
    co_await s_.sync_->clearCloudMemory(id);
    alive.check();
  }
}

void StateLoader::loadShortcuts() {
  // readRowList dereferences the text unchecked, so an absent one has to end here.
  if (!hasText(*s_.prefs_, "compose_shortcuts")) return;
  guarded("shortcuts", [&] { s_.rows_.shortcuts = readRowList<ComposeShortcut>(*s_.prefs_, "compose_shortcuts"); });
  s_.markIdsStale();
}

void StateLoader::loadLedger() {
  QSettings& prefs = *s_.prefs_;
  // Defaults go in first, so that a part with no stored text, or a bad one, still has them. The
  // second call at the end covers the lists that were replaced in between.
  s_.ensureLedgerDefaults();
  if (hasText(prefs, "perm_groups")) {
    guarded("groups", [&] {
      auto groups = readRowList<PermissionGroup>(prefs, "perm_groups");
      // An empty list does not replace the default groups, whereas the pipelines and documents
      // below may well be replaced by empty lists.
      if (!groups.empty()) s_.rows_.groups = std::move(groups);
    });
  }
  if (hasText(prefs, "doc_pipelines")) {
    guarded("pipelines", [&] { s_.rows_.pipelines = readRowList<DocPipeline>(prefs, "doc_pipelines"); });
  }
  if (hasText(prefs, "book_docs")) {
    guarded("documents", [&] { s_.rows_.docs = readRowList<BookDoc>(prefs, "book_docs"); });
  }
  if (hasText(prefs, "book_features")) {
    guarded("features", [&] {
      const Json obj = Json::parse(*readPreferenceText(prefs, key("book_features")));
      // Filled aside, so an error halfway leaves the present features untouched. Values that are
      // no object are skipped.
      std::map<std::string, BookFeatures> features;
      for (const auto& [bookId, value] : obj.items()) {
        if (value.is_object()) features[bookId] = BookFeatures::fromJson(value);
      }
      s_.rows_.features = std::move(features);
    });
  }
  if (hasText(prefs, "member_perms")) {
    guarded("member groups", [&] {
      const Json obj = Json::parse(*readPreferenceText(prefs, key("member_perms")));
      // Works on a copy that replaces the stored members only once the loop has come through.
      std::vector<Person> members = s_.members_->membersOf(s_.currentBookId);
      for (Person& member : members) {
        const auto entry = obj.find(member.id);
        // A member without an entry keeps the groups it has.
        if (entry == obj.end() || !entry->is_object()) continue;
        // Starts empty, so an entry that is there but has no list of groups takes all groups from
        // the member.
        std::vector<std::string> groupIds;
        if (const Json* list = present(*entry, "permGroupIds"); list && list->is_array()) {
          for (const Json& id : *list) groupIds.push_back(asText(id));
        }
        member.permGroupIds = std::move(groupIds);
      }
      s_.rows_.members[s_.currentBookId] = std::move(members);
    });
  }
  s_.markIdsStale();
  s_.ensureLedgerDefaults();
}

void StateLoader::noteSeededBooks() {
  for (const Book& each : s_.books) s_.modeKnown_.insert(each.id);
  if (!s_.currentBookId.empty()) s_.markLoaded_(s_.currentBookId);
}

QCoro::Task<> StateLoader::migrateToVault() {
  const LifeWatch alive = s_.lifetime_.watch();
  s_.ensureLedgerDefaults();
  for (const Book& each : s_.books) {
    s_.loaded_.insert(each.id);
    s_.sync_->stampCatalogEdits(each.id, true);
    // Gives a book without a member list this device as its owner, so that the write below has one
    // to store.
    if (!s_.rows_.members.contains(each.id)) s_.rows_.members[each.id] = {selfAsOwner()};
  }
  // The loop below suspends on its writes, and s_.books could change meanwhile; the copy keeps the
  // iteration valid.
  const std::vector<Book> catalog = s_.books;
  for (const Book& each : catalog) {
    co_await s_.persistBook(each.id);
    alive.check();
    co_await s_.persistTxRows(each.id);
    alive.check();
  }
  co_await s_.persistLocks_();
  alive.check();
  // The catalog comes after the rows it names, because a start that finds a catalog text takes the
  // other path and no longer reads the older preferences.
  co_await s_.persistCatalog();
  alive.check();
  // The older preferences go last: if a write above fails, they are still there to be read again.
  for (const char* name : {"perm_groups", "doc_pipelines", "book_docs", "book_features", "member_perms",
                           "compose_shortcuts"}) {
    removePreference(*s_.prefs_, key(name));
  }
}

}  // namespace voma
